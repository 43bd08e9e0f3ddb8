#include "usrlog/frmUsrLog.h"

#include "usrlog/frmExportLog.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/DateValue.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvuserlog/UserLogFile.h"
#include "mrvuserlog/UserLogWriter.h"

#include "mrv/platform/InstallationFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

namespace mrv::usrlog {

using mrv::lang::mdl_ml::GetText;

namespace {

// The programs' categories: source text, icon number, word of entry 5111.
struct Category {
    std::int16_t icon;
    std::int32_t sourceText;
    std::int32_t word;
};
constexpr Category kCams{1, 150, 1107};
constexpr Category kRecs{2, 5121, 110};
constexpr Category kAlarms{4, 401, 401};
constexpr Category kSched{5, 240, 240};
constexpr Category kSup{6, 778, 778};

// Sorts the date column by the time itself, the others by their text.
class LogItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 1;
        if (column == 1)
            return data(1, Qt::UserRole).toDouble() < other.data(1, Qt::UserRole).toDouble();
        return text(column) < other.text(column);
    }
};

QIcon iconOf(const QStyle* style, std::int16_t category)
{
    switch (category) {
    case 1: return style->standardIcon(QStyle::SP_ComputerIcon);
    case 2: return style->standardIcon(QStyle::SP_MediaPlay);
    case 4: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case 5: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case 6: return style->standardIcon(QStyle::SP_DriveNetIcon);
    default: return QIcon();
    }
}

QString shortDate(const QDate& date) { return QLocale::system().toString(date, QLocale::ShortFormat); }

// Placeholders %1, %2 ... present without a gap.
int placeholderCount(const QString& text)
{
    int p = 0;
    while (text.contains(QLatin1Char('%') + QString::number(p + 1)))
        ++p;
    return p;
}

// Legacy ids: the category they belong to (0: shown always), or -1 when
// they are never shown.
int legacyCategory(std::int32_t id)
{
    if (id >= 1080 && id <= 1082)
        return kCams.icon;
    if (id == 1084)
        return kRecs.icon;
    if (id == 156 || (id >= 1076 && id <= 1079) || id == 1083 || id == 2023 || (id >= 2046 && id <= 2096) ||
        (id >= 3046 && id <= 3096))
        return 0;
    return -1;
}

} // namespace

frmUsrLog::frmUsrLog(mrv::brennix::C_DBConnection& connection, QWidget* parent)
    : QWidget(parent)
    , connection_(connection)
{
    setObjectName(QStringLiteral("frmUsrLog"));
    setWindowTitle(QStringLiteral("917"));
    auto picker = [this](const char* name) {
        auto* p = new QDateEdit(QDate::currentDate(), this);
        p->setObjectName(QLatin1String(name));
        p->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        p->setCalendarPopup(true);
        return p;
    };
    DTPicker1 = picker("DTPicker1");
    DTPicker2 = picker("DTPicker2");
    auto box = [this](const char* name, std::int32_t text) {
        auto* b = new QCheckBox(QString::number(text), this);
        b->setObjectName(QLatin1String(name));
        b->setChecked(true);
        return b;
    };
    chkcams = box("chkcams", kCams.sourceText);
    chkrecs = box("chkrecs", kRecs.sourceText);
    chkalarms = box("chkalarms", kAlarms.sourceText);
    chksched = box("chksched", kSched.sourceText);
    chkSup = box("chkSup", kSup.sourceText);
    CmdExport = new QToolButton(this);
    CmdExport->setObjectName(QStringLiteral("CmdExport"));
    CmdExport->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    lvwlog = new QTreeWidget(this);
    lvwlog->setObjectName(QStringLiteral("lvwlog"));
    lvwlog->setColumnCount(3);
    lvwlog->setHeaderLabels({QString(), QStringLiteral("349"), QStringLiteral("350")});
    lvwlog->setRootIsDecorated(false);
    lvwlog->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwlog->setAlternatingRowColors(false);
    lvwlog->setStyleSheet(QStringLiteral("QTreeView::item { border-bottom: 1px solid palette(mid); }"));
    lvwlog->header()->setSectionsClickable(true);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("236"), this));
    top->addWidget(DTPicker1);
    top->addWidget(new QLabel(QStringLiteral("237"), this));
    top->addWidget(DTPicker2);
    for (QCheckBox* b : {chkcams, chkrecs, chkalarms, chksched, chkSup})
        top->addWidget(b);
    top->addStretch();
    top->addWidget(CmdExport);
    auto* layout = new QGridLayout(this);
    layout->addLayout(top, 0, 0);
    layout->addWidget(lvwlog, 1, 0);

    LoadAlarmLanguage();
    LoadLog();
    mrv::lang::mdl_ml::TranslateForm(this);

    for (QCheckBox* b : {chkcams, chkrecs, chkalarms, chksched, chkSup})
        connect(b, &QCheckBox::clicked, this, [this] { filterChanged(); });
    for (QDateEdit* p : {DTPicker1, DTPicker2})
        connect(p, &QDateEdit::editingFinished, this, [this] {
            // Leaving a picker without a new date changes nothing.
            if (DTPicker1->date() != loadedStart_ || DTPicker2->date() != loadedEnd_)
                filterChanged();
        });
    connect(lvwlog->header(), &QHeaderView::sectionClicked, this, [this](int c) { columnClicked(c); });
    connect(CmdExport, &QToolButton::clicked, this, [this] { CmdExport_Click(); });
}

frmUsrLog::~frmUsrLog() { FreeAlarmLanguage(); }

std::int16_t frmUsrLog::LoadAlarmLanguage()
{
    FreeAlarmLanguage();
    mrv::brennix::C_Rcd rcd;
    QString file;
    if (rcd.OpenRcd(mrv::brennix::Sql("select value from lng where actv=1"), connection_) == 0 && !rcd.RECEOF())
        file = mrv::lang::catalogueFile(mrv::lang::Catalogue::AlarmConsole, rcd.Values(0).toInt());
    QString error;
    if (!file.isEmpty()) {
        const QString path = QString::fromStdString(mrv::platform::InstallationFolder::langDir().string()) +
                             QLatin1Char('/') + file;
        alarmLoaded_ = mrv::lang::readTextsFile(path, &alarmTexts_, &error);
    }
    if (!alarmLoaded_) {
        alarmTexts_.clear();
        mrv::login::MsgError(this, QCoreApplication::applicationName(), mrv::lang::mdl_ml::GetTextOrEnglish(20024));
        return -1;
    }
    return 0;
}

void frmUsrLog::FreeAlarmLanguage()
{
    alarmTexts_.clear();
    alarmLoaded_ = false;
}

QString frmUsrLog::GetmlStringLog(std::int32_t id, std::int16_t category) const
{
    if (category == kAlarms.icon)
        return alarmTexts_.value(id).left(mrv::lang::kMaxTextLength);
    return GetText(id);
}

void frmUsrLog::LoadLog()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    lvwlog->clear();
    lvwlog->setUpdatesEnabled(false);
    loadedStart_ = DTPicker1->date();
    loadedEnd_ = DTPicker2->date();
    QList<mrv::userlog::UserLogEntry> entries;
    QString error;
    const bool ok =
        mrv::userlog::ReadRange(mrv::userlog::RangeOf(DTPicker1->date(), DTPicker2->date()), entries, &error);
    const std::pair<const Category*, QCheckBox*> categories[] = {
        {&kCams, chkcams}, {&kRecs, chkrecs}, {&kAlarms, chkalarms}, {&kSched, chksched}, {&kSup, chkSup}};
    std::int16_t category = 0; // entries of no category keep the one before
    QList<QTreeWidgetItem*> items;
    for (const auto& entry : entries) {
        QString event;
        const QStringList fields = entry.fields();
        if (!entry.legacy()) {
            const QString& source = fields.value(0);
            bool hidden = false, known = false;
            for (const auto& [c, check] : categories)
                if (source == GetText(c->sourceText)) {
                    category = c->icon;
                    hidden = !check->isChecked();
                    known = true;
                    break;
                }
            if (hidden)
                continue;
            // A program of no category: its message from the program's own texts.
            const QString user = fields.value(1);
            // Text numbers: those given to WriteUserLog (the event numbers the programs write)
            event = user + (user.isEmpty() ? QString() : QStringLiteral(" - ")) + source + QStringLiteral(" - ") +
                    GetmlStringLog(entry.eventId(), known ? category : std::int16_t(0));
            for (qsizetype k = 2; k < fields.size(); ++k)
                event.replace(QLatin1Char('%') + QString::number(k - 1), fields[k]);
        } else {
            const int legacy = legacyCategory(entry.storedId);
            if (legacy < 0 || (legacy == kCams.icon && !chkcams->isChecked()) ||
                (legacy == kRecs.icon && !chkrecs->isChecked()))
                continue;
            if (legacy > 0)
                category = static_cast<std::int16_t>(legacy);
            const std::int32_t id = entry.storedId;
            // Text number from data: the event number of an entry of the old format, 2000 to 2999 read as 3000 to 3999.
            const QString message = GetText(id >= 2000 && id <= 2999 ? id + 1000 : id);
            const int p = placeholderCount(message);
            const qsizetype f = entry.text.isEmpty() ? 0 : fields.size();
            if (f == p + 1 || f == p + 2) {
                event = GetText(104) + QStringLiteral(": %U");
                if (f == p + 2)
                    event += QLatin1Char(' ') + GetText(341) + QStringLiteral(": %S");
                event += QStringLiteral(" - ") + message;
                for (int k = 1; k <= p; ++k)
                    event.replace(QLatin1Char('%') + QString::number(k), fields[k - 1]);
                event.replace(QStringLiteral("%U"), fields[p]);
                if (f == p + 2)
                    event.replace(QStringLiteral("%S"), fields[p + 1]);
            }
        }
        auto* item = new LogItem;
        item->setIcon(0, iconOf(style(), category));
        item->setText(1, mrv::brennix::fromDayNumber(entry.time).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
        item->setData(1, Qt::UserRole, entry.time);
        item->setText(2, event);
        items << item;
    }
    lvwlog->addTopLevelItems(items);
    if (firstLoad_) {
        for (int c = 0; c < 3; ++c)
            lvwlog->resizeColumnToContents(c);
        // An empty list still leaves the date column room for its caption
        // and for the dates a later filter lists.
        const QString sample =
            QDateTime(QDate(2000, 12, 30), QTime(23, 59, 59)).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        lvwlog->setColumnWidth(1, std::max({lvwlog->columnWidth(1), lvwlog->fontMetrics().horizontalAdvance(sample) + 16,
                                            lvwlog->header()->fontMetrics().horizontalAdvance(
                                                lvwlog->headerItem()->text(1)) + 24}));
        firstLoad_ = false;
    }
    lvwlog->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    if (!ok)
        mrv::login::MsgError(this, windowTitle(), error);
}

void frmUsrLog::filterChanged()
{
    LoadLog();
    if (!isVisible())
        return;
    QString text = shortDate(DTPicker1->date()) + QLatin1Char('\t') + shortDate(DTPicker2->date()) + QLatin1Char('\t');
    const std::pair<const Category*, QCheckBox*> order[] = {
        {&kCams, chkcams}, {&kRecs, chkrecs}, {&kSup, chkSup}, {&kSched, chksched}, {&kAlarms, chkalarms}};
    for (const auto& [c, check] : order)
        if (check->isChecked())
            text += QLatin1Char(' ') + GetText(c->word);
    mrv::userlog::gbl_funcs::WriteUserLog(5111, text);
}

void frmUsrLog::columnClicked(int column)
{
    if (column == 0)
        return;
    const bool ascending = !(column == sortedColumn_ && sortedAscending_);
    lvwlog->sortItems(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    sortedColumn_ = column;
    sortedAscending_ = ascending;
}

void frmUsrLog::CmdExport_Click()
{
    frmExportLog dialog(window());
    dialog.exec();
    LoadLog();
}

void frmUsrLog::closeEvent(QCloseEvent* event)
{
    if (!unloaded_) {
        unloaded_ = true;
        mrv::userlog::gbl_funcs::WriteUserLog(5069, QStringLiteral("Logs ") + GetText(104));
        FreeAlarmLanguage();
    }
    QWidget::closeEvent(event);
}

} // namespace mrv::usrlog
