#pragma once
// One page of a properties window (cameras and I/O devices alike). The host
// hands a page its driver object first and then the record it edits; binding
// fills the page and is no edit. RefreshData copies the page's values back
// into the record: 0 accepted, -1 refused (a refusal the operator can mend
// shows its own message first). Pages never write the database: the window's
// opener stores the record after every page has accepted.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <functional>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;

namespace mrv::brennix {
class C_DBCam;
class C_DBIODevice;
} // namespace mrv::brennix

namespace mrv::quillon {
class C_Cam;
class C_IODevice;
} // namespace mrv::quillon

namespace mrv::client {

class PropertyPage;

// User-log entries of a page's edits, written as the operator edits and only
// for changes made while the page is visible and not being bound:
// a text box edited then is marked, and on losing the focus while marked
// writes one entry (5061 unless told otherwise); a check box or option the
// operator changes writes 5077 when it becomes set, 5078 when it becomes
// clear. The entry's text is the parts joined by TAB, taken when written.
class PageEditLogger : public QObject {
    Q_OBJECT
public:
    using Parts = std::function<QStringList()>;
    using Writer = std::function<void(std::int32_t id, const QString& text)>;

    explicit PageEditLogger(PropertyPage& page);

    void watchText(QLineEdit* box, Parts parts, std::int32_t id = 5061);
    void watchText(QPlainTextEdit* box, Parts parts, std::int32_t id = 5061);
    void watchCheck(QAbstractButton* box, Parts parts, std::int32_t setId = 5077, std::int32_t clearId = 5078);
    // A box changed by a page's own dialog: marked, then handled as if it
    // had lost the focus (one entry).
    void editedAndLeft(QObject* box);
    // Writes one entry now (sub-dialogs: 5062 opened, 5081 closed).
    void write(std::int32_t id, const QStringList& parts) const;
    // Whether an operator's change counts now.
    bool live() const;
    bool marked(const QObject* box) const;

    // Where every page's entries go; by default the process's user log.
    static Writer& writer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TextWatch {
        QPointer<QObject> box;
        Parts parts;
        std::int32_t id = 5061;
        bool marked = false;
    };
    TextWatch* find(const QObject* box);
    const TextWatch* find(const QObject* box) const;
    void edited(QObject* box);

    PropertyPage& page_;
    std::vector<TextWatch> texts_;
};

class PropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit PropertyPage(QWidget* parent = nullptr);
    ~PropertyPage() override;

    // The driver objects, kept for the next record binding.
    void setCam(mrv::quillon::C_Cam* cam);
    void setDev(mrv::quillon::C_IODevice* dev);
    // Binds a record and fills the page from it; a page that serves no
    // devices stays unbound by setDBDev.
    void setDBCam(mrv::brennix::C_DBCam* record);
    void setDBDev(mrv::brennix::C_DBIODevice* record);
    // 0 accepted, -1 refused. A page never bound to a record answers for
    // what it edits itself (collectUnbound).
    std::int16_t RefreshData();

    mrv::quillon::C_Cam* Cam() const { return cam_; }
    mrv::quillon::C_IODevice* Dev() const { return dev_; }
    mrv::brennix::C_DBCam* DBCam() const { return dbCam_; }
    mrv::brennix::C_DBIODevice* DBDev() const { return dbDev_; }
    bool bound() const { return dbCam_ || dbDev_; }
    // True while a record is put into the controls.
    bool binding() const { return binding_ > 0; }
    PageEditLogger& editLog() { return editLog_; }

    // Runs `fill` as a binding: the controls' changes are no edits.
    void asBinding(const std::function<void()>& fill);

protected:
    // Fill the controls from the record (called inside the binding guard).
    virtual void bindCam(mrv::brennix::C_DBCam& record) { (void)record; }
    // Pages that serve devices override this; the default leaves the page
    // unbound, so it answers 0.
    virtual bool servesDevices() const { return false; }
    virtual void bindDev(mrv::brennix::C_DBIODevice& record) { (void)record; }
    // Copy the values into the bound record.
    virtual std::int16_t collectCam(mrv::brennix::C_DBCam& record) = 0;
    virtual std::int16_t collectDev(mrv::brennix::C_DBIODevice& record)
    {
        (void)record;
        return 0;
    }
    // A page that edits no camera or device record (a recording's
    // privileges) saves its own data here; by default it changes nothing.
    virtual std::int16_t collectUnbound() { return 0; }

private:
    mrv::quillon::C_Cam* cam_ = nullptr;
    mrv::quillon::C_IODevice* dev_ = nullptr;
    mrv::brennix::C_DBCam* dbCam_ = nullptr;
    mrv::brennix::C_DBIODevice* dbDev_ = nullptr;
    int binding_ = 0;
    PageEditLogger editLog_;
};

// Whether the logged-in user may change how the camera's picture is
// processed and analysed (motion detection, image processing): root always;
// another user needs both the coarse and the fine right in the record's
// privileges, and a user without an entry there has neither.
bool UserMayProcessImage(mrv::brennix::C_DBCam& record);

// A page whose own window is not built yet: it binds, shows its caption and
// answers 0 without changing the record.
class PlaceholderPage : public PropertyPage {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& name, QWidget* parent = nullptr);

protected:
    bool servesDevices() const override { return true; }
    std::int16_t collectCam(mrv::brennix::C_DBCam&) override { return 0; }
};

} // namespace mrv::client
