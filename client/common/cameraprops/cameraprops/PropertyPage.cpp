#include "cameraprops/PropertyPage.h"

#include "mrvlogin/UserState.h"
#include "mrvuserlog/UserLogWriter.h"

#include "camera/C_DBCam.h"
#include "records/UserPrivileges.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace mrv::client {

PageEditLogger::PageEditLogger(PropertyPage& page) : QObject(&page), page_(page) {}

PageEditLogger::Writer& PageEditLogger::writer()
{
    static Writer w = [](std::int32_t id, const QString& text) { mrv::userlog::gbl_funcs::WriteUserLog(id, text); };
    return w;
}

bool PageEditLogger::live() const { return page_.isVisible() && !page_.binding(); }

PageEditLogger::TextWatch* PageEditLogger::find(const QObject* box)
{
    for (TextWatch& w : texts_)
        if (w.box == box)
            return &w;
    return nullptr;
}

const PageEditLogger::TextWatch* PageEditLogger::find(const QObject* box) const
{
    for (const TextWatch& w : texts_)
        if (w.box == box)
            return &w;
    return nullptr;
}

bool PageEditLogger::marked(const QObject* box) const
{
    const TextWatch* w = find(box);
    return w && w->marked;
}

void PageEditLogger::edited(QObject* box)
{
    if (TextWatch* w = find(box); w && live())
        w->marked = true;
}

void PageEditLogger::watchText(QLineEdit* box, Parts parts, std::int32_t id)
{
    texts_.push_back({box, std::move(parts), id, false});
    // textEdited comes from the operator only; a filled-in value never marks.
    connect(box, &QLineEdit::textEdited, this, [this, box] { edited(box); });
    box->installEventFilter(this);
}

void PageEditLogger::watchText(QPlainTextEdit* box, Parts parts, std::int32_t id)
{
    texts_.push_back({box, std::move(parts), id, false});
    connect(box, &QPlainTextEdit::textChanged, this, [this, box] { edited(box); });
    box->installEventFilter(this);
}

void PageEditLogger::watchCheck(QAbstractButton* box, Parts parts, std::int32_t setId, std::int32_t clearId)
{
    connect(box, &QAbstractButton::toggled, this, [this, parts = std::move(parts), setId, clearId](bool on) {
        if (live())
            write(on ? setId : clearId, parts());
    });
}

void PageEditLogger::editedAndLeft(QObject* box)
{
    if (TextWatch* w = find(box)) {
        w->marked = false;
        write(w->id, w->parts());
    }
}

void PageEditLogger::write(std::int32_t id, const QStringList& parts) const
{
    if (writer())
        writer()(id, parts.join(QLatin1Char('\t')));
}

bool PageEditLogger::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (TextWatch* w = find(watched); w && w->marked) {
            w->marked = false;
            write(w->id, w->parts());
        }
    }
    return QObject::eventFilter(watched, event);
}

PropertyPage::PropertyPage(QWidget* parent) : QWidget(parent), editLog_(*this)
{
    // Pages are white sheets inside the tab strip.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

PropertyPage::~PropertyPage() = default;

void PropertyPage::setCam(mrv::quillon::C_Cam* cam) { cam_ = cam; }

void PropertyPage::setDev(mrv::quillon::C_IODevice* dev) { dev_ = dev; }

void PropertyPage::asBinding(const std::function<void()>& fill)
{
    ++binding_;
    fill();
    --binding_;
}

void PropertyPage::setDBCam(mrv::brennix::C_DBCam* record)
{
    dbDev_ = nullptr;
    dbCam_ = record;
    if (record)
        asBinding([&] { bindCam(*record); });
}

void PropertyPage::setDBDev(mrv::brennix::C_DBIODevice* record)
{
    dbCam_ = nullptr;
    dbDev_ = servesDevices() ? record : nullptr;
    if (dbDev_)
        asBinding([&] { bindDev(*dbDev_); });
}

std::int16_t PropertyPage::RefreshData()
{
    if (dbCam_)
        return collectCam(*dbCam_);
    if (dbDev_)
        return collectDev(*dbDev_);
    return collectUnbound();
}

bool UserMayProcessImage(mrv::brennix::C_DBCam& record)
{
    namespace privs = mrv::brennix::modPrivileges;
    const QString user = mrv::login::g_UserName;
    if (user == QLatin1String(privs::kRootUser))
        return true;
    if (user.isEmpty())
        return false;
    constexpr std::int32_t kNeeded = privs::bit(22) | privs::bit(28);
    const auto entry = record.UserPrivCll().find(QLatin1Char('k') + user);
    return entry && (entry->priv & kNeeded) == kNeeded;
}

PlaceholderPage::PlaceholderPage(const QString& name, QWidget* parent) : PropertyPage(parent)
{
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(name, this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

} // namespace mrv::client
