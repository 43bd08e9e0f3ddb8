#include "kestraniui/frmScript.h"

#include "kestraniui/mdl_main.h"
#include "kestrani/DeviceTransfer.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>

namespace mrv::kestrani {

namespace {

// Without leading and trailing blanks (tabs are refused, not trimmed).
QString withoutBlanks(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == QLatin1Char(' '))
        ++b;
    while (e > b && text[e - 1] == QLatin1Char(' '))
        --e;
    return text.mid(b, e - b);
}

bool holdsControl(const QString& text)
{
    for (QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

} // namespace

frmScript::frmScript(AlarmAppModel& model, QWidget* owner) : ActionEditor(model, owner)
{
    setObjectName(QStringLiteral("frmScript"));
    setWindowTitle(Text(10));
    auto* form = new QFormLayout(body());
    form->setContentsMargins(0, 0, 0, 0);
    script_ = new QLineEdit(body());
    script_->setObjectName(QStringLiteral("txtScript"));
    browse_ = new QPushButton(QStringLiteral("..."), body());
    browse_->setObjectName(QStringLiteral("cmdBrowse"));
    browse_->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(script_, 1);
    row->addWidget(browse_);
    form->addRow(new QLabel(Text(10) + QLatin1Char(':'), body()), row);
    params_ = new QLineEdit(body());
    params_->setObjectName(QStringLiteral("txtCLParams"));
    form->addRow(new QLabel(QStringLiteral("462:"), body()), params_);
    connect(browse_, &QPushButton::clicked, this, &frmScript::cmdBrowse_Click);
}

void frmScript::Form_Load() { TxtDesc()->setText(Text(10)); }

bool frmScript::FillFromAction(const ActionRecord& stored)
{
    script_->setText(QString::fromStdString(GetParamValue("SCRIPT", stored.Params)));
    params_->setText(QString::fromStdString(GetParamValue("CLPARS", stored.Params)));
    return true;
}

ActionEditor::Check frmScript::BuildAction(Built& out)
{
    const QString script = withoutBlanks(script_->text());
    if (script.isEmpty())
        return Check::StayOpen;
    const QString parameters = withoutBlanks(params_->text());
    if (holdsControl(script) || holdsControl(parameters)) {
        Warn(931);
        (holdsControl(script) ? script_ : params_)->setFocus();
        return Check::StayOpen;
    }
    out.kind = 10;
    const QString desc = TxtDesc()->text();
    out.description = desc.trimmed().isEmpty() ? std::string() : desc.toStdString();
    out.params = Param("SCRIPT", script.toStdString()) + Param("CLPARS", parameters.toStdString());
    return Check::Store;
}

void frmScript::cmdBrowse_Click()
{
    const StartUpState& state = mdl_main::State();
    CDlg.Remote = state.RemoteMode;
    CDlg.RemoteHost = state.RemoteHost;
    CDlg.RemotePassword = state.RemotePassword;
    CDlg.RemotePort = state.RemotePort;
    CDlg.CancelError = true;
    CDlg.Filter = Text(838) + QStringLiteral(" (*.bat,*.exe)|*.bat;*.exe");
    try {
        CDlg.ShowOpen(this);
    } catch (const std::exception&) {
        return; // cancelled or failed: the typed name stays
    }
    script_->setText(CDlg.FileName());
}

} // namespace mrv::kestrani
