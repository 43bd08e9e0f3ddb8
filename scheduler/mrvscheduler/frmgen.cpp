#include "mrvscheduler/frmgen.h"

#include "mrvscheduler/C_Prog.h"

#include "mrvlang/TranslateForm.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace mrv::scheduler {

frmgen::frmgen(QWidget* parent) : ProgPage(parent)
{
    setObjectName(QStringLiteral("frmgen"));
    auto* l = new QFormLayout(this);
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setMaxLength(50);
    l->addRow(new QLabel(QStringLiteral("267:"), this), txtName);
    mrv::lang::mdl_ml::TranslateForm(this);
}

void frmgen::setDbProg(C_Prog* prog)
{
    prog_ = prog;
    txtName->setText(prog ? prog->nm : QString());
}

std::int16_t frmgen::SaveData()
{
    if (prog_)
        prog_->nm = txtName->text().trimmed();
    return 0;
}

} // namespace mrv::scheduler
