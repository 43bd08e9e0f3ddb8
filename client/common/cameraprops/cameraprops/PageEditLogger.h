#pragma once
// The user-log entries a property page writes as the operator edits it:
// one per text box edited and left, one per check box or option changed,
// only while the page is shown and not being bound.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;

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

} // namespace mrv::client
