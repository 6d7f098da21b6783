#include "windows/frmPreview.h"

#include "widgets/FixedLayout.h"
#include "widgets/PlayerPanel.h"

#include <QFileInfo>
#include <QPushButton>
#include <QShowEvent>

namespace cw {

TfrmPreview::TfrmPreview(const QString& fileName, const QString& libraryFolder, QWidget* parent)
    : QDialog(parent), FileName_(fileName),
      Panel_(new TPlayerPanel(TPanelKind::pkPreview, libraryFolder, this)) {
    setObjectName(QStringLiteral("frmPreview"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(394, 316);
    setModal(true);
    setWindowTitle(QFileInfo(fileName).fileName());
    Panel_->move(0, 0);
    Panel_->SetFileName(fileName);
    UseFixedLayoutLook(this);
    FinishFixedLayout(this);
    connect(Panel_, &TPlayerPanel::StopClicked, this, &QDialog::accept);
}

void TfrmPreview::reject() {
    Panel_->StopButton()->click();
}

void TfrmPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous() || Shown_)
        return;
    Shown_ = true;
    // Once the window is up: opening waits for the file, and a failure puts up a message.
    QMetaObject::invokeMethod(this, &TfrmPreview::FormShow, Qt::QueuedConnection);
}

void TfrmPreview::FormShow() {
    if (!Panel_->LoadLibraries())
        return; // nothing plays; the window stays until the user closes it
    Panel_->PlayButton()->setFocus();
    Panel_->PlayButton()->click();
}

} // namespace cw
