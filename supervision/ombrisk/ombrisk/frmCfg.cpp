#include "ombrisk/frmCfg.h"

#include "ombrisk/frmMain.h"
#include "ombrisk/frmProfile.h"
#include "ombrisk/mdl_main.h"
#include "ombrisk/modCodec.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/IconTable.h"

#include "database/C_Rcd.h"
#include "database/Sql.h"
#include "files/ConfigPath.h"
#include "files/DiskMounts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QHeaderView>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace mrv::ombrisk {
namespace {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

// A row that cannot be taken ends the loading there.
struct Stop {};
// A row's value could not be stored; names it.
constexpr std::int32_t kSaveFailedText = 6202;

struct MonitorRow {
    const char* key;
    const char* def;
    int chooser; // -1: no profile
    std::int32_t text;
};
// In the order they are loaded and saved.
constexpr MonitorRow kMonitorRows[] = {
    {"SUPDISK", "1#2", 0, 447},    {"SUPCAMIP", "1#1", 1, 562}, {"SUPCAMDATE", "0#1", 2, 563},
    {"SUPCAMVIDEO", "1#1", 3, 564}, {"TEBBRIN", "1", -1, 558},   {"SUPRECFILE", "1#5", 4, 552},
};
constexpr const char* kConfDefault = "1#1#1#30#0";
constexpr const char* kSoundDefault = "1#0#0#0#1";
constexpr const char* kClientDefault = "1#0,0,0,0";
constexpr const char* kDefaultPort = "564";

int wholeNumber(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw Stop{};
    return v;
}

Qt::CheckState boxValue(const QString& text)
{
    const int v = wholeNumber(text);
    // Stored 0 unchecked, 1 checked, 2 greyed; Qt numbers its states otherwise
    // (1 is the half-ticked state), so the value is never cast.
    switch (v) {
    case 0: return Qt::Unchecked;
    case 1: return Qt::Checked;
    case 2: return Qt::PartiallyChecked;
    default: throw Stop{};
    }
}

int byteValue(const QString& text)
{
    const int v = wholeNumber(text);
    if (v < 0 || v > 255)
        throw Stop{};
    return v;
}

QString boxText(const QCheckBox* box) { return box->checkState() == Qt::Unchecked ? QStringLiteral("0") : QStringLiteral("1"); }

bool isNetworkUnit(const QString& text) { return text.startsWith(QLatin1String("\\\\")); }

// The unit of a recording path: a share with its access text, the drive
// root of a drive path, or the disk (mount point) a folder lies on.
// Nothing for a path that names no unit.
std::optional<QString> unitOfPath(const QString& path, const QStringList& mounts)
{
    if (isNetworkUnit(path)) {
        const QStringList tabs = path.split(QLatin1Char('\t'));
        if (tabs.size() < 2)
            throw Stop{};
        const QStringList pieces = tabs.at(0).split(QLatin1Char('\\'));
        if (pieces.size() < 4)
            return std::nullopt;
        return mrv::brennix::ExpandConfigPath(QStringLiteral("\\\\") + pieces.at(2) + QLatin1Char('\\') +
                                              pieces.at(3) + QLatin1Char('\t') + tabs.at(1));
    }
    const qsizetype backslash = path.indexOf(QLatin1Char('\\'));
    if (backslash >= 0)
        return path.left(backslash + 1);
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QString best = QStringLiteral("/");
    for (const QString& m : mounts)
        if (path.startsWith(m) && m.size() > best.size())
            best = m;
    return best;
}

} // namespace

std::function<int(QWidget*)>& frmCfg::profileChooser()
{
    static std::function<int(QWidget*)> chooser = [](QWidget* owner) {
        auto* profiles = new frmProfile(owner);
        int chosen = -1;
        QObject::connect(profiles, &QDialog::finished, owner, [&chosen, profiles] { chosen = profiles->SelIndex(); });
        profiles->exec();
        return chosen;
    };
    return chooser;
}

QList<frmCfg::Unit> frmCfg::UnitList()
{
    QList<Unit> units;
    QStringList seen; // in lower case
    const auto add = [&](const QString& text) {
        if (seen.contains(text.toLower()))
            return;
        seen << text.toLower();
        Unit u;
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        u.unit = tab < 0 ? text : text.left(tab);
        u.access = tab < 0 ? QString() : text.mid(tab + 1);
        units << u;
    };
    auto& db = mdl_main::Db();
    QList<std::pair<QString, QString>> freeRows; // nm, val of the F rows
    try {
        const QStringList mounts = mrv::brennix::LocalDiskMounts();
        for (const QString& m : mounts)
            add(m);
        C_Rcd paths;
        if (paths.OpenRcd(Sql("select pth from progcam where cpr>=0"), db) < 0)
            throw Stop{};
        for (; !paths.RECEOF(); paths.MoveNext()) {
            if (const auto unit = unitOfPath(paths.Values(0).toString(), mounts))
                add(*unit);
        }
        paths.CloseRcd();
        C_Rcd rows;
        if (rows.OpenRcd(Sql("select nm,val from prms where nm like 'F%'"), db) < 0)
            throw Stop{};
        for (; !rows.RECEOF(); rows.MoveNext()) {
            const QString nm = rows.Values(0).toString();
            if (!nm.startsWith(QLatin1Char('F')))
                continue; // LIKE ignores case
            freeRows << std::pair{nm, rows.Values(1).toString()};
        }
        rows.CloseRcd();
        for (const auto& [nm, val] : freeRows) {
            const QString name = nm.mid(1);
            if (isNetworkUnit(name)) {
                const QStringList f = val.split(QLatin1Char('#'));
                if (f.size() != 2)
                    return {}; // a malformed share row: no list
                add(f.at(1));
            } else {
                add(name);
            }
        }
    } catch (const Stop&) {
    }
    for (Unit& u : units) {
        const QString text = u.access.isNull() ? u.unit : u.unit + QLatin1Char('\t') + u.access;
        for (const auto& [nm, val] : freeRows) {
            if (val.isEmpty())
                continue;
            if (isNetworkUnit(u.unit)) {
                const QStringList f = val.split(QLatin1Char('#'));
                if (nm.startsWith(QLatin1String("F\\\\")) && f.size() == 2 && f.at(1) == text) {
                    u.threshold = f.at(0);
                    break;
                }
            } else if (nm == QLatin1Char('F') + u.unit.trimmed()) {
                u.threshold = val.section(QLatin1Char('#'), 0, 0);
                break;
            }
        }
        if (u.threshold.isEmpty())
            u.threshold = QStringLiteral("10");
    }
    return units;
}

frmCfg::frmCfg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCfg"));
    setWindowTitle(QStringLiteral("156"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QVBoxLayout(this);
    TabStrip1 = new QTabBar(this);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    TabStrip1->addTab(QStringLiteral("108"));
    TabStrip1->setTabData(0, QStringLiteral("main"));
    TabStrip1->addTab(QStringLiteral("327"));
    TabStrip1->setTabData(1, QStringLiteral("procs"));
    top->addWidget(TabStrip1);
    // The two panels lie at one place and take one size: the window keeps
    // its size from tab to tab.
    pages_ = new QStackedWidget(this);
    top->addWidget(pages_);

    const auto check = [this](QCheckBox*& member, const char* name, const char* text, QLayout* into) {
        member = new QCheckBox(QString::fromLatin1(text), this);
        member->setObjectName(QString::fromLatin1(name));
        member->setChecked(true);
        into->addWidget(member);
        return member;
    };
    const auto group = [this](const char* name, const char* text, QLayout* into) {
        auto* g = new QGroupBox(QString::fromLatin1(text), this);
        g->setObjectName(QString::fromLatin1(name));
        into->addWidget(g);
        return g;
    };

    // The main tab.
    picMain = new QWidget(this);
    picMain->setObjectName(QStringLiteral("picMain"));
    auto* main = new QVBoxLayout(picMain);
    {
        auto* l = new QHBoxLayout(group("frameType", "708", main));
        optOmbrisk = new QRadioButton(QStringLiteral("594"), this);
        optOmbrisk->setObjectName(QStringLiteral("optOmbrisk"));
        optServerState = new QRadioButton(QStringLiteral("688"), this);
        optServerState->setObjectName(QStringLiteral("optServerState"));
        optOmbrisk->setChecked(true);
        l->addWidget(optOmbrisk);
        l->addWidget(optServerState);
    }
    fraReceive = group("fraReceive", "556", main);
    {
        auto* l = new QHBoxLayout(fraReceive);
        check(chkInf, "chkInf", "228", l);
        check(chkWarning, "chkWarning", "554", l);
        check(chkErr, "chkErr", "706", l);
    }
    {
        auto* l = new QGridLayout(group("fraSound", "557", main));
        auto* row = new QHBoxLayout;
        check(chkSound, "chkSound", "555", row);
        check(chkSoundLoop, "chkSoundLoop", "280", row);
        l->addLayout(row, 0, 0);
        auto* kinds = new QHBoxLayout;
        check(chkInfSound, "chkInfSound", "228", kinds);
        check(chkWarningSound, "chkWarningSound", "554", kinds);
        check(chkErrSound, "chkErrSound", "706", kinds);
        l->addLayout(kinds, 1, 0);
    }
    {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("689:"), this));
        txtSupPort = new QLineEdit(QString::fromLatin1(kDefaultPort), this);
        txtSupPort->setObjectName(QStringLiteral("txtSupPort"));
        txtSupPort->setAlignment(Qt::AlignRight);
        txtSupPort->installEventFilter(this);
        row->addWidget(txtSupPort);
        cmdDefPorts = new QPushButton(QStringLiteral("459"), this);
        cmdDefPorts->setObjectName(QStringLiteral("cmdDefPorts"));
        row->addWidget(cmdDefPorts);
        main->addLayout(row);
    }
    {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("561:"), this));
        UpLogDays = new QSpinBox(this);
        UpLogDays->setObjectName(QStringLiteral("UpLogDays"));
        UpLogDays->setRange(1, 90);
        UpLogDays->setValue(30);
        UpLogDays->setAlignment(Qt::AlignRight);
        row->addWidget(UpLogDays);
        row->addWidget(new QLabel(QStringLiteral("551"), this));
        main->addLayout(row);
    }
    chkDeleteOnClose = new QCheckBox(QStringLiteral("560"), this);
    chkDeleteOnClose->setObjectName(QStringLiteral("chkDeleteOnClose"));
    main->addWidget(chkDeleteOnClose);
    main->addStretch(1);
    pages_->addWidget(picMain);

    // The monitors tab.
    picProcesses = new QWidget(this);
    picProcesses->setObjectName(QStringLiteral("picProcesses"));
    auto* procs = new QVBoxLayout(picProcesses);
    const auto monitor = [&](QCheckBox*& box, const char* name, const char* text, int chooser, QGridLayout* into,
                             const char* comboName, const char* labelName) {
        const int r = into->rowCount();
        box = new QCheckBox(QString::fromLatin1(text), this);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(true);
        into->addWidget(box, r, 0);
        if (chooser < 0)
            return;
        lblPeriod[chooser] = new QLabel(QStringLiteral("553:"), this);
        lblPeriod[chooser]->setObjectName(QString::fromLatin1(labelName));
        cmbPeriod[chooser] = new QComboBox(this);
        cmbPeriod[chooser]->setObjectName(QString::fromLatin1(comboName));
        cmdPeriod[chooser] = new QPushButton(QStringLiteral("..."), this);
        cmdPeriod[chooser]->setObjectName(QStringLiteral("cmdPeriod_%1").arg(chooser));
        into->addWidget(lblPeriod[chooser], r, 1);
        into->addWidget(cmbPeriod[chooser], r, 2);
        into->addWidget(cmdPeriod[chooser], r, 3);
    };
    {
        auto* disk = new QGridLayout(group("fraDisk", "446", procs));
        monitor(ChkDisk, "ChkDisk", "447", 0, disk, "cmbDiskPeriod", "lblDiskPeriod");
        Lvw = new QTreeWidget(this);
        Lvw->setObjectName(QStringLiteral("Lvw"));
        Lvw->setRootIsDecorated(false);
        Lvw->setSelectionBehavior(QAbstractItemView::SelectRows);
        Lvw->setHeaderLabels({QStringLiteral("446"), QStringLiteral("447")});
        // A unit's folder takes what the limit's column leaves.
        Lvw->header()->setStretchLastSection(false);
        Lvw->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        Lvw->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        disk->addWidget(Lvw, disk->rowCount(), 0, 1, 4);
        auto* cams = new QGridLayout(group("fraCams", "176", procs));
        monitor(chkCamIP, "chkCamIP", "562", 1, cams, "cmbCamIpPeriod", "lblCamIPPeriod");
        monitor(chkCamDate, "chkCamDate", "563", 2, cams, "cmbCamDatePeriod", "lblCamDatePeriod");
        monitor(chkCamVideo, "chkCamVideo", "564", 3, cams, "cmbCamVideoPeriod", "lblCamVideoPeriod");
        auto* recs = new QGridLayout(group("fraRecs", "110", procs));
        monitor(chkSVC, "chkSVC", "558", -1, recs, nullptr, nullptr);
        monitor(chkLostfile, "chkLostfile", "552", 4, recs, "cmbRecFilePeriod", "lblRecFilePeriod");
    }
    pages_->addWidget(picProcesses);

    auto* keys = new QHBoxLayout;
    keys->addStretch();
    cmdOK = new QPushButton(QStringLiteral("301"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    Cmd_cancel = new QPushButton(QStringLiteral("302"), this);
    Cmd_cancel->setObjectName(QStringLiteral("Cmd_cancel"));
    keys->addWidget(cmdOK);
    keys->addWidget(Cmd_cancel);
    top->addLayout(keys);

    mrv::lang::mdl_ml::TranslateForm(this);

    // The operator's changes, each into the user log while the window shows.
    const std::pair<QCheckBox*, QString> logged[] = {
        {ChkDisk, GetText(567) + QLatin1Char(' ') + GetText(447) + QLatin1Char(' ') + GetText(446)},
        {chkCamIP, GetText(567) + QLatin1Char(' ') + GetText(562) + QLatin1Char(' ') + GetText(176)},
        {chkCamDate, GetText(567) + QLatin1Char(' ') + GetText(563) + QLatin1Char(' ') + GetText(176)},
        {chkCamVideo, GetText(567) + QLatin1Char(' ') + GetText(564)},
        {chkLostfile, GetText(567) + QLatin1Char(' ') + GetText(552)},
        {chkSVC, GetText(567) + QLatin1Char(' ') + GetText(558)},
        {chkInf, GetText(556) + QLatin1Char(':') + GetText(228)},
        {chkWarning, GetText(556) + QLatin1Char(':') + GetText(554)},
        {chkErr, GetText(556) + QLatin1Char(':') + GetText(706)},
        {chkSound, GetText(557)},
        {chkSoundLoop, GetText(557) + QLatin1Char(':') + GetText(280)},
        {chkInfSound, GetText(557) + QLatin1Char(':') + GetText(228)},
        {chkWarningSound, GetText(557) + QLatin1Char(':') + GetText(554)},
        {chkErrSound, GetText(557) + QLatin1Char(':') + GetText(706)},
        {chkDeleteOnClose, GetText(560)},
    };
    for (const auto& [box, text] : logged)
        connect(box, &QCheckBox::clicked, this, [this, box, text] {
            dependentEnabling();
            logBox(box, text);
        });
    const std::int32_t monitorTexts[] = {447, 562, 563, 564, 552};
    for (int i = 0; i < 5; ++i) {
        connect(cmbPeriod[i], &QComboBox::activated, this, [this, i, text = monitorTexts[i]] {
            if (refilling_ || !isVisible())
                return;
            mdl_main::WriteUserLog(5061, GetText(553) + QLatin1Char('\t') + cmbPeriod[i]->currentText() +
                                             QLatin1Char('\t') + GetText(567) + QLatin1Char('\t') + GetText(text));
        });
        connect(cmdPeriod[i], &QPushButton::clicked, this, [this, i] { ChooseProfile(i); });
    }
    connect(optOmbrisk, &QRadioButton::clicked, this, [this] {
        EnableReceiveOptions(optOmbrisk->isChecked());
        if (isVisible())
            mdl_main::WriteUserLog(5072, GetText(708) + QLatin1Char(' ') + GetText(594));
    });
    connect(optServerState, &QRadioButton::clicked, this, [this] {
        EnableReceiveOptions(!optServerState->isChecked());
        if (isVisible())
            mdl_main::WriteUserLog(5072, GetText(708) + QLatin1Char(' ') + GetText(688));
    });
    connect(UpLogDays, &QSpinBox::valueChanged, this, [this](int days) {
        if (isVisible())
            mdl_main::WriteUserLog(5092, GetText(561) + QLatin1Char('\t') + QString::number(days) + QLatin1Char(' ') +
                                             GetText(551));
    });
    connect(txtSupPort, &QLineEdit::textEdited, this, [this] {
        if (isVisible())
            portChanged_ = true;
    });
    connect(cmdDefPorts, &QPushButton::clicked, this, [this] {
        txtSupPort->setText(QString::fromLatin1(kDefaultPort));
        portChanged_ = true;
        portLeft();
    });
    connect(TabStrip1, &QTabBar::currentChanged, this,
            [this](int tab) { ShowTab(TabStrip1->tabData(tab).toString()); });
    connect(cmdOK, &QPushButton::clicked, this, &frmCfg::Save);
    connect(Cmd_cancel, &QPushButton::clicked, this, &QWidget::close);

    Lvw->setSelectionMode(QAbstractItemView::SingleSelection);
    FillProfileCombos(0, -1);
    LoadSettings();
    ShowTab(QStringLiteral("main"));
    loaded_ = true;
}

frmCfg::~frmCfg() { mdl_main::WriteUserLog(5069, GetText(5094)); }

bool frmCfg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtSupPort) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Digits, backspace and blank; the keys that move are kept.
            if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit() && text != QLatin1String(" "))
                return true;
        } else if (event->type() == QEvent::FocusIn) {
            QTimer::singleShot(0, txtSupPort, &QLineEdit::selectAll);
        } else if (event->type() == QEvent::FocusOut) {
            portLeft();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmCfg::portLeft()
{
    if (!portChanged_)
        return;
    portChanged_ = false;
    mdl_main::WriteUserLog(5092, GetText(689) + QLatin1Char('\t') + txtSupPort->text());
}

void frmCfg::logBox(QCheckBox* box, const QString& text)
{
    if (isVisible())
        mdl_main::WriteUserLog(box->checkState() == Qt::Unchecked ? 5091 : 5072, text);
}

void frmCfg::dependentEnabling()
{
    const QCheckBox* boxes[] = {ChkDisk, chkCamIP, chkCamDate, chkCamVideo, chkLostfile};
    for (int i = 0; i < 5; ++i) {
        const bool on = boxes[i]->checkState() != Qt::Unchecked;
        for (QWidget* w : {static_cast<QWidget*>(cmbPeriod[i]), static_cast<QWidget*>(lblPeriod[i]),
                           static_cast<QWidget*>(cmdPeriod[i])})
            w->setEnabled(on);
    }
    const bool sound = chkSound->checkState() != Qt::Unchecked;
    for (QCheckBox* b : {chkSoundLoop, chkInfSound, chkWarningSound, chkErrSound})
        b->setEnabled(sound);
}

void frmCfg::EnableReceiveOptions(bool enabled)
{
    for (QWidget* w : {static_cast<QWidget*>(fraReceive), static_cast<QWidget*>(chkDeleteOnClose),
                       static_cast<QWidget*>(chkInf), static_cast<QWidget*>(chkWarning), static_cast<QWidget*>(chkErr)})
        w->setEnabled(enabled);
}

void frmCfg::ShowTab(const QString& key)
{
    if (key == QLatin1String("main"))
        pages_->setCurrentWidget(picMain);
    else if (key == QLatin1String("procs"))
        pages_->setCurrentWidget(picProcesses);
}

void frmCfg::FillProfileCombos(int chooser, int profileIndex)
{
    // Each chooser keeps the profile it showed (by id: a profile removed
    // before it must not shift the choice onto its neighbour).
    std::array<QVariant, 5> kept;
    for (int i = 0; i < 5; ++i) {
        kept[i] = cmbPeriod[i]->currentIndex() >= 0 ? cmbPeriod[i]->currentData() : QVariant();
        cmbPeriod[i]->clear();
    }
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select id,nm,prof from supprof order by id"), mdl_main::Db()) >= 0) {
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            QString name = rcd.Values(1).toString();
            // Text number from data: a profile of table supprof named "#N" is text N.
            if (name.startsWith(QLatin1Char('#')))
                name = GetText(name.mid(1).toInt());
            for (QComboBox* c : cmbPeriod)
                c->addItem(name, rcd.Values(0).toInt());
        }
        refilling_ = true;
        for (int i = 0; i < 5; ++i)
            cmbPeriod[i]->setCurrentIndex(kept[i].isValid() ? cmbPeriod[i]->findData(kept[i]) : -1);
        refilling_ = false;
        if (chooser >= 1 && chooser <= 5 && profileIndex != -1) {
            QComboBox* c = cmbPeriod[chooser - 1];
            c->setCurrentIndex(profileIndex < c->count() ? profileIndex : -1);
            if (c->currentIndex() >= 0)
                emit c->activated(c->currentIndex());
        }
    }
    if (rcd.state() != 0)
        rcd.CloseRcd();
}

void frmCfg::ChooseProfile(int index)
{
    if (mdl_main::ProfileWindowOpen() || !profileChooser())
        return;
    mdl_main::ProfileWindowOpen() = true;
    const int chosen = profileChooser()(this);
    mdl_main::ProfileWindowOpen() = false;
    FillProfileCombos(index + 1, chosen);
}

void frmCfg::LoadSettings()
{
    using modCodec::ReadFields;
    txtSupPort->setText(modCodec::GetPrmDef(QStringLiteral("SUPPORT"), QString::fromLatin1(kDefaultPort)));
    FillUnitList();
    try {
        const std::array<QCheckBox*, 6> boxes{ChkDisk, chkCamIP, chkCamDate, chkCamVideo, chkSVC, chkLostfile};
        for (std::size_t i = 0; i < std::size(kMonitorRows); ++i) {
            const MonitorRow& row = kMonitorRows[i];
            const QStringList f = ReadFields(QString::fromLatin1(row.key), QString::fromLatin1(row.def));
            boxes[i]->setCheckState(boxValue(f.at(0)));
            if (row.chooser >= 0) {
                bool ok = false;
                const int id = f.at(1).trimmed().toInt(&ok);
                cmbPeriod[row.chooser]->setCurrentIndex(ok ? cmbPeriod[row.chooser]->findData(id) : -1);
            }
        }
        const QStringList conf = ReadFields(QStringLiteral("SUPCONF"), QString::fromLatin1(kConfDefault));
        const Qt::CheckState inf = boxValue(conf.at(0)), warn = boxValue(conf.at(1)), err = boxValue(conf.at(2));
        chkInf->setCheckState(inf);
        chkWarning->setCheckState(warn);
        chkErr->setCheckState(err);
        const int days = byteValue(conf.at(3));
        // A count set outside the up-down's range shows as it is stored.
        UpLogDays->setRange(std::min(1, days), std::max(90, days));
        UpLogDays->setValue(days);
        const int mode = byteValue(conf.at(4));
        (mode == 0 ? optOmbrisk : optServerState)->setChecked(true);
        EnableReceiveOptions(optOmbrisk->isChecked());
        const QStringList sound = ReadFields(QStringLiteral("SUPSOUND"), QString::fromLatin1(kSoundDefault));
        QCheckBox* soundBoxes[] = {chkSound, chkSoundLoop, chkInfSound, chkWarningSound, chkErrSound};
        for (int i = 0; i < 5; ++i)
            soundBoxes[i]->setCheckState(boxValue(sound.at(i)));
        const QStringList client = ReadFields(QStringLiteral("supclnt"), QString::fromLatin1(kClientDefault));
        chkDeleteOnClose->setChecked(client.at(0) == QLatin1String("1"));
    } catch (const Stop&) {
    }
    dependentEnabling();
}

void frmCfg::FillUnitList()
{
    Lvw->clear();
    for (const Unit& u : UnitList()) {
        auto* row = new QTreeWidgetItem(Lvw, {u.unit, u.threshold + QLatin1Char('%')});
        row->setIcon(0, mrv::windows::IconTable::icon(QStringLiteral("ombrisk/unit")));
        // The share's access text stays with the row, never in sight.
        row->setData(0, Qt::UserRole, u.access);
    }
}

bool frmCfg::Save()
{
    QString failed;
    const auto store = [&failed](const QString& key, const QString& value) {
        if (!failed.isEmpty())
            return;
        if (!modCodec::SetPrm(key, value))
            failed = key;
    };
    const QString port = txtSupPort->text().trimmed();
    if (!port.isEmpty() && port != modCodec::GetPrmDef(QStringLiteral("SUPPORT"), QString::fromLatin1(kDefaultPort)))
        store(QStringLiteral("SUPPORT"), port);
    const std::array<QCheckBox*, 6> boxes{ChkDisk, chkCamIP, chkCamDate, chkCamVideo, chkSVC, chkLostfile};
    for (std::size_t i = 0; i < std::size(kMonitorRows); ++i) {
        const MonitorRow& row = kMonitorRows[i];
        QString value = boxText(boxes[i]);
        if (row.chooser >= 0) {
            const QComboBox* c = cmbPeriod[row.chooser];
            value += QLatin1Char('#') + (c->currentIndex() >= 0 ? c->currentData().toString() : QStringLiteral("-1"));
        }
        store(QString::fromLatin1(row.key), value);
    }
    store(QStringLiteral("SUPCONF"), QStringList{boxText(chkInf), boxText(chkWarning), boxText(chkErr),
                                                 QString::number(UpLogDays->value()),
                                                 optOmbrisk->isChecked() ? QStringLiteral("0") : QStringLiteral("1")}
                                         .join(QLatin1Char('#')));
    store(QStringLiteral("SUPSOUND"), QStringList{boxText(chkSound), boxText(chkSoundLoop), boxText(chkInfSound),
                                                  boxText(chkWarningSound), boxText(chkErrSound)}
                                          .join(QLatin1Char('#')));
    QString rect = QStringLiteral("0,0,0,0");
    if (frmMain* main = mdl_main::MainWindow()) {
        const QRect r = main->frameGeometry();
        rect = QStringLiteral("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(r.right() + 1).arg(r.bottom() + 1);
    }
    store(QStringLiteral("supclnt"), boxText(chkDeleteOnClose) + QLatin1Char('#') + rect);
    if (!failed.isEmpty()) {
        // Rows before it are stored; the service is not told of a half save.
        mrv::login::messageBoxes().show(this, QMessageBox::Critical, windowTitle(),
                                        mrv::lang::mdl_ml::GetTextFmt(kSaveFailedText, failed, QStringLiteral("\t")),
                                        QMessageBox::Ok);
        return false;
    }
    if (frmMain* main = mdl_main::MainWindow())
        main->UpdateConfig();
    mdl_main::SignalNewConf();
    mdl_main::WriteUserLog(5093, GetText(5094));
    close();
    return true;
}

} // namespace mrv::ombrisk
