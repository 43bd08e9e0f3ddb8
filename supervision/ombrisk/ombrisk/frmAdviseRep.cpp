#include "ombrisk/frmAdviseRep.h"

#include "ombrisk/mdl_main.h"

#include "mrvlang/TranslateForm.h"

#include <QGroupBox>
#include <QLabel>
#include <QTreeWidgetItem>

namespace mrv::ombrisk {

frmAdviseRep::frmAdviseRep(QWidget* parent) : AdviseView(parent, true)
{
    setObjectName(QStringLiteral("frmAdviseRep"));
    setWindowTitle(QStringLiteral("586"));
    setModal(true);
    for (int i : {1, 2, 3})
        Frame1[i]->setTitle(QStringLiteral("144"));
    resize(7905 / kTwips, 5130 / kTwips);
}

void frmAdviseRep::setListItm(const QTreeWidgetItem* row, const QString& tag)
{
    tag_ = tag;
    text_ = row ? row->text(0) : QString();
    desc_ = row ? row->text(2) : QString();
    date_ = row ? row->text(3) : QString();
}

void frmAdviseRep::Load()
{
    mrv::lang::mdl_ml::TranslateForm(this);
    CompactLayout();
    const QStringList f = tag_.split(QLatin1Char('#'));
    try {
        const QString monitor = field(f, 0);
        const int procid = byteOf(monitor);
        showMonitorFrame(procid);
        label("lblproc")->setText(mdl_main::MonitorName(procid));
        label("lbltype")->setText(text_.trimmed());
        label("lbldesc")->setText(desc_.trimmed());
        label("lblFecha")->setText(date_.trimmed());
        const QString msgInfo = field(f, 2);
        const int type = byteOf(field(f, 3));
        if (type == 0) {
            if (procid <= 6)
                Frame1[procid]->hide();
            Frame1[5]->show();
        } else if (type == 3) {
            if (procid <= 6)
                Frame1[procid]->hide();
            showResult(monitor, msgInfo);
            return;
        }
        showDetails(monitor, msgInfo, static_cast<std::uint8_t>(type));
    } catch (const Stop&) {
    }
}

} // namespace mrv::ombrisk
