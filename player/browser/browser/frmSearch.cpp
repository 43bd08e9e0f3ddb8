/*
 * Lets the user put together a search for recordings and hands it to the recordings list. The
 * constructor builds the controls and shuts off the types the user has no right to; LoadInfo then
 * fills the camera tree, which has no root until that has run. On Find, FindRecs calls
 * BuildFilter, which reads the controls into a RecordingFilter and leaves the matching log text in
 * logText_, so the filter must be built before the log is written. One calendar serves both date
 * boxes and keeps in its Tag property which one it is open for.
 */
#include "browser/frmSearch.h"

#include "browser/CameraIcon.h"
#include "browser/RecordingRights.h"
#include "browser/TimeLineModel.h"
#include "browser/frmrecording.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvplayer/TimePicker.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/frmSkinAux.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/DateValue.h"
#include "recording/TimeHelpers.h"
#include "records/UserPrivileges.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mrv::player {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetTextOrEnglish;

namespace {

constexpr int kCodeRole = Qt::UserRole; // a camera node's code
constexpr int kCamRole = Qt::UserRole + 1; // true on camera nodes

QString label(int number) { return GetTextOrEnglish(number) + QLatin1Char(':'); }

} // namespace

frmSearch::frmSearch(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSearch"));
    fraCams = new QGroupBox(GetTextOrEnglish(176), this);
    tvwCameras = new QTreeWidget(fraCams);
    tvwCameras->setObjectName(QStringLiteral("tvwCameras"));
    tvwCameras->setHeaderHidden(true);
    tvwCameras->setIconSize(QSize(16, 16));
    auto* camsLayout = new QVBoxLayout(fraCams);
    camsLayout->addWidget(tvwCameras);

    fraCriteria = new QGroupBox(GetTextOrEnglish(28201), this);
    auto* grid = new QGridLayout(fraCriteria);
    Label2 = new QLabel(label(28202), fraCriteria);
    grid->addWidget(Label2, 0, 0, 1, 3);
    // The loop index is the type code itself: it picks the icon, the caption (texts 208 to 211)
    // and later the number BuildFilter puts into filter.types, so the boxes must stay in type
    // order.
    for (int t = 0; t < 4; ++t) {
        auto* icon = new QLabel(fraCriteria);
        icon->setPixmap(TimeLineModel::typeIcon(t));
        chkRecType[t] = new QCheckBox(GetTextOrEnglish(208 + t), fraCriteria);
        chkRecType[t]->setChecked(true);
        grid->addWidget(icon, 1 + t, 0);
        grid->addWidget(chkRecType[t], 1 + t, 1, 1, 2);
    }
    chkInterval = new QCheckBox(GetTextOrEnglish(212), fraCriteria);
    grid->addWidget(chkInterval, 5, 0, 1, 3);
    lblInitTime = new QLabel(label(189), fraCriteria);
    cboDate1 = new DateBox(fraCriteria);
    tpInitTime = new TimePicker(fraCriteria);
    lblEndTime = new QLabel(label(213), fraCriteria);
    cboDate2 = new DateBox(fraCriteria);
    tpEndTime = new TimePicker(fraCriteria);
    grid->addWidget(lblInitTime, 6, 0, 1, 3);
    grid->addWidget(cboDate1, 7, 0, 1, 2);
    grid->addWidget(tpInitTime, 7, 2);
    grid->addWidget(lblEndTime, 8, 0, 1, 3);
    grid->addWidget(cboDate2, 9, 0, 1, 2);
    grid->addWidget(tpEndTime, 9, 2);
    // The interval box starts unticked, so its six controls start disabled; chkIntervalClick
    // switches the same six.
    for (QWidget* w : std::initializer_list<QWidget*>{lblInitTime, cboDate1, tpInitTime, lblEndTime, cboDate2,
                                                      tpEndTime})
        w->setEnabled(false);
    chkByText = new QCheckBox(GetTextOrEnglish(28203), fraCriteria);
    txtSearch = new QLineEdit(fraCriteria);
    txtSearch->setEnabled(false);
    grid->addWidget(chkByText, 10, 0, 1, 3);
    grid->addWidget(txtSearch, 11, 0, 1, 3);

    picFind = new QToolButton(this);
    picFind->setObjectName(QStringLiteral("picFind"));
    picFind->setText(GetTextOrEnglish(322));
    picFind->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mrv::windows::frmSkinAux::Load();
    if (auto* skin = mrv::windows::frmSkinAux::instance())
        picFind->setIcon(skin->imlImages(QStringLiteral("find")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(fraCams, 1);
    layout->addWidget(fraCriteria);
    layout->addWidget(picFind, 0, Qt::AlignRight);

    // The calendar stays out of the layout so that it can float over the other controls, where
    // dropDown places it.
    DatePicker = new QCalendarWidget(this);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    DatePicker->hide();
    DatePicker->installEventFilter(this);

    // Only from version 40 do recordings have events to search.
    chkByText->setEnabled(mrv::brennix::CGlobal::version() >= 40);
    // A type without its privilege bit is unticked as well as disabled, because BuildFilter reads
    // the tick alone. Type 2, for example, depends on bit kTypeBase + 2. For root, or with
    // g_UsersOn false, the test is skipped.
    if (!rights::IsRoot() && mrv::login::g_UsersOn)
        for (int t = 0; t < 4; ++t)
            if (!(mrv::login::g_UserPrivs & (1 << (rights::kTypeBase + t)))) {
                chkRecType[t]->setChecked(false);
                chkRecType[t]->setEnabled(false);
            }

    // The clicked signal comes from the user and not from setChecked, so ticking this box from
    // code would leave the interval controls as they are. The text box below follows toggled,
    // which reports both.
    connect(chkInterval, &QCheckBox::clicked, this, [this] { chkIntervalClick(); });
    connect(chkByText, &QCheckBox::toggled, txtSearch, &QWidget::setEnabled);
    connect(cboDate1, &DateBox::DropDown, this, [this] { dropDown(cboDate1, 1); });
    connect(cboDate2, &DateBox::DropDown, this, [this] { dropDown(cboDate2, 2); });
    // Tag was set by dropDown before the calendar was shown: 2 sends the date to the second box,
    // any other value to the first.
    connect(DatePicker, &QCalendarWidget::clicked, this, [this](QDate date) {
        (DatePicker->property("Tag").toInt() == 2 ? cboDate2 : cboDate1)->setDate(date);
        DatePicker->hide();
    });
    // itemChanged also fires for changes made by code, which is why nodeChecked tests ticking_
    // first.
    connect(tvwCameras, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { nodeChecked(item); });
    connect(picFind, &QToolButton::clicked, this, &frmSearch::FindRecs);
    // As narrow as the pane was laid out, unless its texts need more.
    resize(std::max(3180 / 15, sizeHint().width()), 8940 / 15);
}

bool frmSearch::eventFilter(QObject* watched, QEvent* event)
{
    // Escape closes the calendar without a choice.
    if (watched == DatePicker && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        DatePicker->hide();
        // Returning true ends the key here, so Escape does not travel on to a window around the
        // pane.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmSearch::LoadInfo() { FillCameraList(); }

QTreeWidgetItem* frmSearch::rootNode() const
{
    return tvwCameras->topLevelItemCount() > 0 ? tvwCameras->topLevelItem(0) : nullptr;
}

// May be called again: the root and the nodes already there keep their ticks, and new cameras are
// appended after them rather than sorted in. ticking_ is set throughout, because setting data on a
// node in the tree emits itemChanged, which would otherwise spread half-built tick states.
void frmSearch::FillCameraList()
{
    ticking_ = true;
    QTreeWidgetItem* root = rootNode();
    if (!root) {
        root = new QTreeWidgetItem(tvwCameras, {GetTextOrEnglish(142)});
        root->setData(0, kCamRole, false);
        root->setCheckState(0, Qt::Unchecked);
    }
    root->setExpanded(true);
    QSet<int> listed;
    for (int i = 0; i < root->childCount(); ++i)
        listed.insert(root->child(i)->data(0, kCodeRole).toInt());
    C_Rcd rcd;
    // When the query does not open, the tree is left with its root and whatever an earlier fill
    // had listed.
    if (rcd.OpenRcd(Sql("select cod,nm,brnd,mdl from ref where cod<>-1 order by nm asc, cod asc"), session::Db(),
                    3) == 0) {
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            const int code = rcd.Values(0).toInt();
            // A second fill adds only what the first did not list.
            if (listed.contains(code))
                continue;
            if (!rights::CameraListed(code))
                continue;
            auto* node = new QTreeWidgetItem(root, {rcd.Values(1).toString()});
            node->setData(0, kCodeRole, code);
            node->setData(0, kCamRole, true);
            node->setIcon(0, ModelIcon16(rcd.Values(2).toString(), rcd.Values(3).toString()));
            // A new camera takes the root's tick. Added unticked under a ticked root, it would
            // break the rule that the root is ticked exactly when its children all are.
            node->setCheckState(0, root->checkState(0) == Qt::Checked ? Qt::Checked : Qt::Unchecked);
            listed.insert(code);
        }
    }
    rcd.CloseRcd();
    tvwCameras->setRootIsDecorated(false);
    ticking_ = false;
}

// Brings the tree back in step after the user ticks or unticks one node. With cameras A, B and C
// ticked, unticking B also unticks the root, while A and C keep their ticks; ticking B again ticks
// the root.
void frmSearch::nodeChecked(QTreeWidgetItem* item)
{
    if (ticking_)
        return;
    // The setCheckState calls below emit itemChanged again; the flag makes those nested calls
    // return at once.
    ticking_ = true;
    const Qt::CheckState state = item->checkState(0);
    // The node's descendants follow it; a parent is ticked exactly when all
    // its children are.
    std::function<void(QTreeWidgetItem*)> down = [&](QTreeWidgetItem* node) {
        for (int i = 0; i < node->childCount(); ++i) {
            node->child(i)->setCheckState(0, state);
            down(node->child(i));
        }
    };
    down(item);
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent()) {
        bool all = true;
        for (int i = 0; i < parent->childCount() && all; ++i)
            all = parent->child(i)->checkState(0) == Qt::Checked;
        const Qt::CheckState wanted = all ? Qt::Checked : Qt::Unchecked;
        // A parent that already has the right state changes nothing for its own parents, so the
        // climb can stop.
        if (parent->checkState(0) == wanted)
            break;
        parent->setCheckState(0, wanted);
    }
    ticking_ = false;
}

// Opens the shared calendar for one box; `which` is 1 or 2 and ends up in Tag. Called for the
// other box while open, it moves the calendar there instead of closing it.
void frmSearch::dropDown(DateBox* box, int which)
{
    // A second drop-down of the same box closes the calendar.
    if (DatePicker->isVisible() && DatePicker->property("Tag").toInt() == which) {
        DatePicker->hide();
        return;
    }
    // With no date in the box yet, the calendar keeps the day it last had selected.
    if (box->date().isValid())
        DatePicker->setSelectedDate(box->date());
    DatePicker->adjustSize();
    const QPoint at = box->mapTo(this, QPoint(0, 0));
    // The calendar's lower edge meets the top of the box: a box at y 400 and a calendar 190 high
    // give y 210. Where there is too little room above, it starts at 0 and may cover the box.
    DatePicker->move(at.x(), std::max(0, at.y() - DatePicker->height()));
    DatePicker->setProperty("Tag", which);
    DatePicker->show();
    DatePicker->raise();
    DatePicker->setFocus();
}

void frmSearch::chkIntervalClick()
{
    const bool on = chkInterval->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lblInitTime, cboDate1, tpInitTime, lblEndTime, cboDate2,
                                                      tpEndTime})
        w->setEnabled(on);
    // The first proposal is the whole of today (the search brings its end
    // back to now), not the empty span from midnight to midnight.
    if (!cboDate2->date().isValid() && tpEndTime->hours() == 0 && tpEndTime->minutes() == 0)
        tpEndTime->setTime(QStringLiteral("23:59"));
    // This has to follow the test above, which takes an empty end date as the sign of a first use.
    // Once the dates are set, an end time of 00:00 chosen by the user is left alone.
    for (DateBox* box : {cboDate1, cboDate2})
        if (!box->date().isValid())
            box->setDate(QDate::currentDate());
}

// Besides returning the filter, this may change the time pickers, and it replaces logText_.
// Without the interval the filter's from, to and now keep their defaults and both log times stay
// empty.
RecordingFilter frmSearch::BuildFilter()
{
    RecordingFilter filter;
    const QDateTime now = QDateTime::currentDateTime();
    const auto moment = [](DateBox* box, TimePicker* time) {
        return QDateTime(box->date(), QTime(time->hours(), time->minutes()));
    };
    QString startText, endText;
    if (chkInterval->isChecked()) {
        // A time later today than now cannot have recordings yet: it is
        // brought back to now.
        for (auto [box, time] : {std::pair{cboDate1, tpInitTime}, std::pair{cboDate2, tpEndTime}}) {
            // At 14:30 today, an end of 23:59 becomes 14:30, and the 59999 ms added below carry
            // the search to 14:30:59.999. The picker is changed too, so the user sees the time
            // that was searched.
            const QDateTime at = moment(box, time);
            if (at.time() > now.time() && at > now)
                time->setTime(now.toString(QStringLiteral("HH:mm")));
        }
        // The end box names the last minute searched: a recording that began
        // within it, this very minute too, lies in the interval.
        const QDateTime d1 = moment(cboDate1, tpInitTime), d2 = moment(cboDate2, tpEndTime).addMSecs(59999);
        filter.from = mrv::brennix::toDayNumber(d1);
        filter.to = mrv::brennix::toDayNumber(d2);
        filter.now = mrv::brennix::toDayNumber(now);
        startText = mrv::userlog::TimeText(d1);
        // The log gets the end as the box shows it, without the added 59.999 seconds.
        endText = mrv::userlog::TimeText(moment(cboDate2, tpEndTime));
    }
    QString pattern;
    // The tick alone is not enough: the box must be enabled and the text not empty, or the filter
    // carries no event text.
    if (chkByText->isEnabled() && chkByText->isChecked() && !txtSearch->text().isEmpty()) {
        pattern = txtSearch->text();
        filter.eventText = pattern;
    }
    // Types: those ticked. A user held to her rights who ticks none
    // searches every type she may; RecordingQuery leaves out the others.
    QStringList captions;
    for (int t = 0; t < 4; ++t)
        if (chkRecType[t]->isChecked()) {
            filter.types << t;
            captions << chkRecType[t]->text().remove(GetTextOrEnglish(110)).trimmed();
        }
    // Cameras: those ticked; none ticked is every camera of the tree.
    QString cameraText;
    // Collects the code of every camera in the tree, ticked or not, for the case further down
    // where none is ticked.
    QList<std::int32_t> all;
    if (QTreeWidgetItem* root = rootNode()) {
        if (root->checkState(0) == Qt::Checked)
            cameraText = GetTextOrEnglish(142);
        for (int i = 0; i < root->childCount(); ++i) {
            QTreeWidgetItem* node = root->child(i);
            all << node->data(0, kCodeRole).toInt();
            if (node->checkState(0) != Qt::Checked)
                continue;
            filter.cams << node->data(0, kCodeRole).toInt();
            // Under a ticked root the log names the root's text once; otherwise it lists the
            // ticked cameras, as in "A,B,".
            if (root->checkState(0) != Qt::Checked)
                cameraText += node->text(0) + QLatin1Char(',');
        }
    }
    // A user other than root gets the listed cameras spelled out, so the search stays within those
    // CameraListed let into the tree. If the tree has none, `nothing` marks the search as empty,
    // since the empty list alone would not tell it from root's unlimited one.
    if (filter.cams.isEmpty() && !rights::IsRoot()) {
        filter.cams = all;
        filter.nothing = all.isEmpty();
    }
    // An overlong list is dropped whole rather than cut: 40 names of 7 letters with their commas
    // make 320 characters, so the field is logged empty.
    if (cameraText.size() > 256)
        cameraText.clear();
    captions.removeAll(QString());
    // Five fields parted by tabs: types, cameras, start, end, text. Unused ones stay as empty
    // fields, so the others keep their places.
    logText_ = QStringList{captions.join(QStringLiteral(", ")), cameraText, startText, endText, pattern}.join(
        QLatin1Char('\t'));
    return filter;
}

void frmSearch::FindRecs()
{
    const RecordingFilter filter = BuildFilter();
    // parentForm_ is a QPointer and turns null when that window is destroyed. Without a window or
    // a list in it, the search is still logged.
    frmrecording* list = parentForm_ ? parentForm_->findChild<frmrecording*>() : nullptr;
    if (list)
        list->RefreshRecordings(filter);
    mrv::userlog::gbl_funcs::WriteUserLog(5037, logText_);
}

} // namespace mrv::player
