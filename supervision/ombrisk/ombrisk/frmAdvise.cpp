#include "ombrisk/frmAdvise.h"

#include "ombrisk/frmMain.h"
#include "ombrisk/mdl_main.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QTreeWidgetItem>

namespace mrv::ombrisk {

using mrv::lang::mdl_ml::GetText;

frmAdvise::frmAdvise(QWidget* parent) : AdviseView(parent, false)
{
    setObjectName(QStringLiteral("frmAdvise"));
    setWindowTitle(QStringLiteral("586"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
}

frmAdvise::~frmAdvise()
{
    // The main window forgets the window and, with delete-on-close on, the
    // row goes with it.
    if (!unloaded_) {
        unloaded_ = true;
        if (frmMain* main = mdl_main::MainWindow()) {
            main->m_FrmAdvises.removeAll(this);
            main->DeleteOnClose(key_);
        }
    }
}

void frmAdvise::setListItm(QTreeWidgetItem* row)
{
    key_ = frmMain::rowKey(row);
    tag_ = frmMain::rowTag(row);
    text_ = row ? row->text(0) : QString();
    date_ = row ? row->text(2) : QString();
}

void frmAdvise::Load()
{
    mrv::lang::mdl_ml::TranslateForm(this);
    if (noShow_ != 0)
        LoadConnectionAdvise();
    else
        LoadAdvise();
}

void frmAdvise::LoadAdvise()
{
    CompactLayout();
    const QStringList f = tag_.split(QLatin1Char('#'));
    try {
        const QString monitor = field(f, 0);
        const int procid = byteOf(monitor);
        showMonitorFrame(procid);
        const QString type = field(f, 1);
        label("lblproc")->setText(mdl_main::MonitorName(procid));
        label("lbldesc")->setText(field(f, 3));
        label("lbltype")->setText(mdl_main::MessageTypeName(byteOf(type)));
        label("lblFecha")->setText(date_.trimmed());
        const QString msgInfo = field(f, 4);
        if (type == QLatin1String("3")) {
            if (procid <= 6)
                Frame1[procid]->hide();
            showResult(monitor, msgInfo);
            return;
        }
        if (type == QLatin1String("0")) {
            if (procid <= 6)
                Frame1[procid]->hide();
            Frame1[5]->show();
        }
        showDetails(monitor, msgInfo, static_cast<std::uint8_t>(byteOf(type)));
    } catch (const Stop&) {
    }
}

void frmAdvise::LoadConnectionAdvise()
{
    CompactLayout();
    label("lblFecha")->setText(date_.trimmed());
    showMonitorFrame(5);
    switch (noShow_) {
    case 1:
    case 5: label("lbldesc")->setText(GetText(690)); break;
    case 2:
    case 4: label("lbldesc")->setText(GetText(691)); break;
    case 3: label("lbldesc")->setText(GetText(696)); break;
    default: break;
    }
    label("lbltype")->setText(text_);
}

void frmAdvise::closeEvent(QCloseEvent* event)
{
    if (!unloaded_) {
        unloaded_ = true;
        if (frmMain* main = mdl_main::MainWindow()) {
            main->m_FrmAdvises.removeAll(this);
            main->DeleteOnClose(key_);
        }
    }
    event->accept();
}

} // namespace mrv::ombrisk
