// The settings dialog's Output Name page: the naming copy in the controls, and the pattern
// they give, shown in bold as it is built.
#include "windows/frmSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QValidator>

namespace cw {

namespace {

// Keeps the characters a file name may not hold out of the prefix and postfix: a typed one
// is dropped, and so are those in pasted text.
class TNamePartValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override {
        for (qsizetype i = input.size() - 1; i >= 0; --i) {
            if (!IsForbiddenNameChar(input[i].unicode()))
                continue;
            input.remove(i, 1);
            if (i < pos)
                --pos;
        }
        return Acceptable;
    }
};

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

void TfrmSettings::ConnectOutputNamePage() {
    auto* validator = new TNamePartValidator(this);
    edtNameprefix->setValidator(validator);
    edtNamepostfix->setValidator(validator);
    connect(edtNameprefix, &QLineEdit::textChanged, this, &TfrmSettings::NameControlChange);
    connect(edtNamepostfix, &QLineEdit::textChanged, this, &TfrmSettings::NameControlChange);
    connect(ckOriginalName, &QCheckBox::toggled, this, &TfrmSettings::NameControlChange);
    connect(ckDate, &QCheckBox::toggled, this, &TfrmSettings::NameControlChange);
    connect(cbChar, &QComboBox::currentIndexChanged, this, &TfrmSettings::NameControlChange);
}

void TfrmSettings::tsOutputNameShow() {
    PageReady_ = false;
    LoadNameControls();
    PageReady_ = true;
    labFormat->setText(BuildNamePattern());
}

void TfrmSettings::LoadNameControls() {
    cbChar->setCurrentIndex(Naming_.SeparatorIndex);
    edtNameprefix->setText(FromStd(Naming_.Prefix));
    ckOriginalName->setChecked(!Naming_.NameToken.empty());
    ckDate->setChecked(!Naming_.DateText.empty());
    edtNamepostfix->setText(FromStd(Naming_.Postfix));
}

// The pattern the controls give; updates the naming copy. The date is today's, as the user's
// locale writes a short date, without the characters a name may not hold.
QString TfrmSettings::BuildNamePattern() {
    rNameChoice choice;
    choice.Prefix = edtNameprefix->text().toStdString();
    choice.Postfix = edtNamepostfix->text().toStdString();
    choice.IncludeName = ckOriginalName->isChecked();
    choice.IncludeDate = ckDate->isChecked();
    choice.DateText = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
    choice.SeparatorIndex = cbChar->currentIndex();
    choice.Extension = Naming_.Extension;
    return FromStd(cw::BuildNamePattern(choice, Naming_));
}

void TfrmSettings::NameControlChange() {
    if (PageReady_)
        labFormat->setText(BuildNamePattern());
}

} // namespace cw
