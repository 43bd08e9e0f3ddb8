#include "kestraniui/frmMail.h"

#include "kestraniui/BoxRules.h"

#include "kestrani/AlarmAppFiles.h"
#include "kestrani/DeviceTransfer.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace mrv::kestrani {

namespace {

constexpr const char* kBreakMark = "<mrvcr>";

QString value(const ActionRecord& record, const char* key)
{
    return QString::fromStdString(GetParamValue(key, record.Params));
}

// One "<mrvcr>" per line break, whichever line end the box gives.
QString marked(QString text)
{
    text.replace(QStringLiteral("\r\n"), QLatin1String(kBreakMark));
    text.replace(QLatin1Char('\r'), QLatin1String(kBreakMark));
    text.replace(QLatin1Char('\n'), QLatin1String(kBreakMark));
    return text;
}

std::string described(const QString& text) { return text.trimmed().isEmpty() ? std::string() : text.toStdString(); }

} // namespace

frmMail::frmMail(AlarmAppModel& model, QWidget* owner) : ActionEditor(model, owner)
{
    setObjectName(QStringLiteral("frmMail"));
    setWindowTitle(Text(833));
    auto* form = new QFormLayout(body());
    form->setContentsMargins(0, 0, 0, 0);
    const auto box = [&](const char* name, const char* caption) {
        auto* b = new QLineEdit(body());
        b->setObjectName(QLatin1String(name));
        form->addRow(new QLabel(QLatin1String(caption), body()), b);
        return b;
    };
    to_ = box("txtTo", "160:");
    cc_ = box("txtCC", "161:");
    subject_ = box("txtSubject", "162:");
    msg_ = new QPlainTextEdit(body());
    msg_->setObjectName(QStringLiteral("txtMsg"));
    // Tab goes on to the next box, as in the one-line boxes.
    msg_->setTabChangesFocus(true);
    form->addRow(new QLabel(QStringLiteral("163:"), body()), msg_);
    // The box takes no more than the device keeps: a longer paste is cut.
    LimitLength(msg_, kMessageLimit);
}

void frmMail::Form_Load() { TxtDesc()->setText(Text(833)); }

bool frmMail::FillFromAction(const ActionRecord& stored)
{
    to_->setText(value(stored, "TO").replace(QLatin1Char(' '), QLatin1Char(';')));
    cc_->setText(value(stored, "CC").replace(QLatin1Char(' '), QLatin1Char(';')));
    subject_->setText(value(stored, "SUBJECT"));
    msg_->setPlainText(QString::fromStdString(ReplaceAll(kBreakMark, "\n", GetParamValue("MSG", stored.Params))));
    return true;
}

ActionEditor::Check frmMail::BuildAction(Built& out)
{
    out.kind = 7;
    out.description = described(TxtDesc()->text());
    out.params = Param("TO", to_->text().replace(QLatin1Char(';'), QLatin1Char(' ')).toStdString()) +
                 Param("CC", cc_->text().replace(QLatin1Char(';'), QLatin1Char(' ')).toStdString()) +
                 Param("SUBJECT", subject_->text().toStdString()) +
                 Param("MSG", marked(msg_->toPlainText()).toStdString());
    return Check::Store;
}

} // namespace mrv::kestrani
