#pragma once

#include <QDialog>
#include <QString>

// The preview window: plays one listed file in the player panel as soon as it is shown.
// Stop (or Esc, or the close box) ends playback and closes it.
namespace cw {

class TPlayerPanel;

class TfrmPreview : public QDialog {
    Q_OBJECT

public:
    // libraryFolder: where the player's libraries are loaded from when they are not yet.
    TfrmPreview(const QString& fileName, const QString& libraryFolder, QWidget* parent);

    TPlayerPanel* Panel() const { return Panel_; }

public slots:
    // Esc and the close box press Stop, which closes the window.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    const QString FileName_;
    TPlayerPanel* Panel_;
    bool Shown_ = false;
};

} // namespace cw
