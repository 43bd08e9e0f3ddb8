#include "kestraniui/frmContactId.h"

#include "kestraniui/BoxRules.h"

#include "kestrani/DeviceTransfer.h"
#include "records/Convert.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace mrv::kestrani {

namespace {

// A code of `length` characters: `letter` (either case), then what reads as
// a finite number.
bool validCode(const QString& text, qsizetype length, QChar letter)
{
    return text.size() == length && text[0].toUpper() == letter && ReadsAsNumber(text.mid(1));
}

} // namespace

frmContactId::frmContactId(AlarmAppModel& model, QWidget* owner) : ActionEditor(model, owner)
{
    setObjectName(QStringLiteral("frmContactId"));
    setWindowTitle(Text(834));
    auto* top = new QVBoxLayout(body());
    top->setContentsMargins(0, 0, 0, 0);
    auto* type = new QGroupBox(QStringLiteral("347"), body());
    auto* typeRow = new QHBoxLayout(type);
    alarm_ = new QRadioButton(QStringLiteral("336"), type);
    alarm_->setObjectName(QStringLiteral("optAlarm"));
    restore_ = new QRadioButton(QStringLiteral("337"), type);
    restore_->setObjectName(QStringLiteral("optRestore"));
    typeRow->addWidget(alarm_);
    typeRow->addWidget(restore_);
    top->addWidget(type);
    auto* form = new QFormLayout;
    const auto box = [&](const char* name, const QString& caption, int limit) {
        auto* b = new QLineEdit(body());
        b->setObjectName(QLatin1String(name));
        b->setMaxLength(limit);
        form->addRow(new QLabel(caption, body()), b);
        return b;
    };
    code_ = box("txtCIDCode", Text(834) + QLatin1Char(':'), 4);
    group_ = box("txtGrCId", QStringLiteral("338:"), 3);
    zone_ = box("txtZoneCId", QStringLiteral("331:"), 4);
    top->addLayout(form);
    // The group and zone boxes offer their whole text to be typed over.
    SelectAllOnFocus(group_);
    SelectAllOnFocus(zone_);
}

void frmContactId::Form_Load()
{
    TxtDesc()->setText(Text(834));
    alarm_->setChecked(true);
    code_->setText(QStringLiteral("130"));
    group_->setText(QStringLiteral("G01"));
    zone_->setText(QStringLiteral("Z001"));
}

bool frmContactId::FillFromAction(const ActionRecord& stored)
{
    const auto value = [&](const char* key) { return QString::fromStdString(GetParamValue(key, stored.Params)); };
    (value("EVENTTYPE") == QLatin1String("1") ? alarm_ : restore_)->setChecked(true);
    code_->setText(value("CIDCODE"));
    group_->setText(value("GID"));
    zone_->setText(value("ZID"));
    return true;
}

ActionEditor::Check frmContactId::refuse(const QString& text, QLineEdit* box)
{
    Warn(text);
    box->setFocus();
    return Check::StayOpen;
}

ActionEditor::Check frmContactId::BuildAction(Built& out)
{
    // The checks' messages are the device's own Spanish texts, the same in
    // every language.
    if (code_->text().isEmpty())
        return refuse(Text(835), code_);
    if (!validCode(zone_->text(), 4, QLatin1Char('Z')))
        return refuse(Text(836), zone_);
    if (!validCode(group_->text(), 3, QLatin1Char('G')))
        return refuse(Text(837), group_);
    out.kind = 9;
    const QString desc = TxtDesc()->text();
    out.description = desc.trimmed().isEmpty() ? std::string() : desc.toStdString();
    out.params = Param("EVENTTYPE", alarm_->isChecked() ? "1" : "3") + Param("CIDCODE", code_->text().toStdString()) +
                 Param("GID", group_->text().toStdString()) + Param("ZID", zone_->text().toStdString());
    return Check::Store;
}

} // namespace mrv::kestrani
