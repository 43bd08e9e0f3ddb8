/*
 * Builds the panel once and then lets the host fill it piece by piece through setters that write
 * straight into the labels. The panel keeps little state of its own: the id, the portrait flag,
 * the brand and a plain pointer to the host's recording. setId has to come before setRecDSC, whose
 * query for the row's times uses the id. Changes of size, shape, docking or recording end in
 * layoutPlayer, which places the embedded player below the information box.
 */
#include "browser/frmrecdesc.h"

#include "browser/CameraIcon.h"
#include "browser/TimeLineModel.h"
#include "browser/frmMosaicPlayer.h"
#include "browser/frmRecInfo.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvwindows/IconTable.h"

#include "database/C_Rcd.h"
#include "recording/CRecording.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace mrv::player {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetTextOrEnglish;

namespace {

constexpr int kToolBarHeight = 48;
constexpr int kInfoHeight = 200;

} // namespace

frmrecdesc::frmrecdesc(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmrecdesc"));
    tlbToolBar = new QToolBar(this);
    tlbToolBar->setObjectName(QStringLiteral("tlbToolBar"));
    tlbToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tlbToolBar->setIconSize(QSize(16, 16));
    struct Key {
        const char* key;
        int text;
        void (frmrecdesc::*raised)();
    };
    // The first field is the icon's key and also the action's object name, by which button() finds
    // it. The last is the signal the action raises, so a new key needs just a row here and its
    // signal.
    const Key keys[] = {{"ini", 28241, &frmrecdesc::AviIni},
                        {"end", 28242, &frmrecdesc::AviFin},
                        {"export", 28243, &frmrecdesc::ExportToAvi},
                        {"back", 199, &frmrecdesc::Back},
                        {"home", 28244, &frmrecdesc::Home}};
    for (const Key& k : keys) {
        const QString key = QString::fromLatin1(k.key);
        // The caption is the text's number until the panel is translated.
        QAction* a = tlbToolBar->addAction(mrv::windows::IconTable::icon(key, QStringLiteral("recdesc")),
                                           QString::number(k.text));
        a->setObjectName(key);
        connect(a, &QAction::triggered, this, k.raised);
    }
    // The export keys wait for a recording.
    for (const char* k : {"ini", "end", "export"})
        button(QString::fromLatin1(k))->setEnabled(false);

    fraInfo = new QGroupBox(QStringLiteral("28120"), this);
    fraInfo->setObjectName(QStringLiteral("fraInfo"));
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    imgRecType = label("imgRecType");
    imgRecType->setFixedSize(16, 16);
    lblRecType = label("lblRecType");
    imgCamera = label("imgCamera");
    imgCamera->setFixedSize(16, 16);
    lblCamera = label("lblCamera");
    // Two lines for long camera names.
    lblCamera->setWordWrap(true);
    lblCamera->setFixedHeight(35);
    lblCamera->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblInitTime = label("lblInitTime");
    lblEndTime = label("lblEndTime");
    lblDuration = label("lblDuration");
    lblFrames = label("lblFrames");
    lblWM = label("lblWM");
    lblCadTime = label("lblCadTime");
    Cmd_CheckWm = new QPushButton(QStringLiteral("28112"), this);
    Cmd_CheckWm->setObjectName(QStringLiteral("Cmd_CheckWm"));
    Cmd_CheckWm->setFixedSize(73, 18);
    Cmd_CheckWm->setEnabled(false);
    connect(Cmd_CheckWm, &QPushButton::clicked, this, &frmrecdesc::CheckWm);
    Pb = new QProgressBar(this);
    Pb->setObjectName(QStringLiteral("Pb"));
    Pb->hide();

    auto* form = new QFormLayout(fraInfo);
    form->setContentsMargins(6, 4, 6, 4);
    form->setVerticalSpacing(3);
    // Puts two widgets side by side as one field of the form; the second takes the spare width,
    // the first stays at the top beside a text of several lines.
    const auto pair = [this](QWidget* a, QWidget* b) {
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(a, 0, Qt::AlignTop);
        h->addWidget(b, 1);
        return row;
    };
    const auto caption = [this](const char* name, int text) {
        auto* l = new QLabel(QString::number(text) + QLatin1Char(':'), this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    form->addRow(caption("Label1", 20006), pair(imgRecType, lblRecType));
    form->addRow(caption("Label3", 20001), pair(imgCamera, lblCamera));
    form->addRow(caption("Label2", 20007), lblInitTime);
    form->addRow(caption("Label4", 20008), lblEndTime);
    form->addRow(caption("Label6", 28101), lblDuration);
    form->addRow(caption("Label5", 20009), lblFrames);
    form->addRow(caption("Label8", 28123), pair(lblWM, Cmd_CheckWm));
    form->addRow(caption("Label11", 28102), lblCadTime);
    mrv::lang::mdl_ml::TranslateForm(this);

    // Created and shown at once, still without a recording.
    m_RecVideoPlayer = new frmMosaicPlayer(this);
    m_RecVideoPlayer->setRecID(id_);
    // A player that docks again has to be given its place in the panel, so each change of docking
    // lays it out.
    connect(m_RecVideoPlayer, &frmMosaicPlayer::DockChanged, this, [this](bool) { layoutPlayer(); });
    m_RecVideoPlayer->show();
    // The window's own width, or what the keys need where the style's are wider.
    resize(std::max({kWidth, tlbToolBar->sizeHint().width(), m_RecVideoPlayer->MinWidth()}), kHeight);
    // Qt holds back the resize event of a widget that is not shown yet, so the first layout is
    // made directly. It needs the player, which layoutPlayer uses without a null test.
    arrange();
}

frmrecdesc::~frmrecdesc() = default;

// Gives null for a key the toolbar lacks. The constructor and setRecDSC use the result untested,
// so the names they pass must stay in the key table.
QAction* frmrecdesc::button(const QString& key) const
{
    for (QAction* a : tlbToolBar->actions())
        if (a->objectName() == key)
            return a;
    return nullptr;
}

void frmrecdesc::setId(std::int32_t id)
{
    id_ = id;
    m_RecVideoPlayer->setRecID(id);
}

void frmrecdesc::setInvertAspectRatio(bool invert)
{
    invert_ = invert;
    m_RecVideoPlayer->setInvertAspectRatio(invert);
    layoutPlayer();
}

// Rounds to a whole number and pads a single digit: 7 gives "07", 0 gives "00", and 1234 gives
// "1,234" where the locale groups with commas. Negative counts get no padding.
QString frmrecdesc::FramesText(double frames)
{
    const auto n = static_cast<qlonglong>(std::nearbyint(frames));
    const QString grouped = QLocale().toString(n);
    return n >= 0 && n < 10 ? QLatin1Char('0') + grouped : grouped;
}

void frmrecdesc::setFrames(double frames)
{
    lblFrames->setText(FramesText(frames));
}

void frmrecdesc::GotoFrame(std::int32_t frame)
{
    m_RecVideoPlayer->SetFrame(frame, true, true, false);
}

void frmrecdesc::setRecDSC(mrv::brennix::CRecording& rec)
{
    rec_ = &rec;
    m_RecVideoPlayer->setRecDSC(rec);
    // The player's binding reads the picture's shape.
    m_RecVideoPlayer->setInvertAspectRatio(invert_);
    // The row's times, as the list and the information window show them.
    C_Rcd rcd;
    // RECEOF is asked only after a successful open. With no row for the id, empty values go to
    // RowTimes, which then has just the recording to work from.
    const bool row = rcd.OpenRcd(Sql("select inittime,endtime,duration from recs where id=?") << id_, session::Db()) == 0 &&
                     !rcd.RECEOF();
    const frmRecInfo::Times times = row ? frmRecInfo::RowTimes(rcd.Values(0), rcd.Values(1), rcd.Values(2), rec)
                                        : frmRecInfo::RowTimes({}, {}, {}, rec);
    rcd.CloseRcd();
    lblInitTime->setText(times.start);
    lblEndTime->setText(times.end);
    lblDuration->setText(times.duration);
    for (const char* k : {"ini", "end", "export"})
        button(QString::fromLatin1(k))->setEnabled(true);
    // The panel grows to the player's minimum width but is not narrowed here. The layout call that
    // follows is still needed when the width stays as it is, because the minimum height or the
    // shape may have changed.
    if (m_RecVideoPlayer->MinWidth() > width())
        resize(m_RecVideoPlayer->MinWidth(), height());
    layoutPlayer();
}

void frmrecdesc::setCameraName(const QString& name)
{
    lblCamera->setText(name.isEmpty() ? GetTextOrEnglish(219) : name);
}

QString frmrecdesc::CameraName() const
{
    return lblCamera->text();
}

// Uses the brand stored at this moment; a later setCameraBrand does not redraw the icon.
void frmrecdesc::setCameraModel(const QString& model)
{
    imgCamera->setPixmap(ModelIcon16(brand_, model));
}

void frmrecdesc::setRectype(std::int32_t type)
{
    if (type < 0 || type > 3) {
        imgRecType->clear();
        return;
    }
    imgRecType->setPixmap(TimeLineModel::typeIcon(type));
    lblRecType->setText(session::RecTypeName(static_cast<std::int16_t>(type)));
}

void frmrecdesc::setCadTime(const QString& text)
{
    lblCadTime->setText(text);
}

void frmrecdesc::setWm(bool protectedRec)
{
    lblWM->setText(GetTextOrEnglish(protectedRec ? 226 : 227));
    Cmd_CheckWm->setEnabled(protectedRec);
}

void frmrecdesc::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// The player goes last because its top is taken from the information box's new geometry. The box
// is at least kInfoHeight high and grows when its contents ask for more.
void frmrecdesc::arrange()
{
    tlbToolBar->setGeometry(0, 0, width(), kToolBarHeight);
    fraInfo->setGeometry(3, kToolBarHeight + 1, width() - 6, std::max(kInfoHeight, fraInfo->sizeHint().height()));
    layoutPlayer();
}

void frmrecdesc::layoutPlayer()
{
    // Set before the docking test, so an undocked player also learns of a new parent.
    m_RecVideoPlayer->setMaxParent(parentWidget());
    // Undocked, the player keeps the size it has where it is.
    if (m_RecVideoPlayer->parentWidget() != this)
        return;
    const int w = width();
    // At a width of 319 the picture is 239 high (239.25 rounded), or 425 in portrait (425.33
    // rounded); the player's minimum window height is added to that. The panel's own height plays
    // no part.
    const double r = invert_ ? 4.0 / 3.0 : 3.0 / 4.0;
    const int h = m_RecVideoPlayer->MinWndHeight() + static_cast<int>(std::nearbyint(r * w));
    m_RecVideoPlayer->setGeometry(0, fraInfo->y() + fraInfo->height() + 5, w, h);
}

} // namespace mrv::player
