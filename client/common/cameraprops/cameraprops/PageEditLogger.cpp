/*
 * Turns edits in a page's controls into user-log entries. Text boxes take two steps: an edit sets
 * a mark if live() allows it, and the next loss of focus writes the entry and clears the mark.
 * Buttons write at once when toggled. Everything ends in write(), which passes the joined parts to
 * the one writer shared by all pages.
 */
#include "cameraprops/PageEditLogger.h"

#include "cameraprops/PropertyPage.h"

#include "mrvuserlog/UserLogWriter.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace mrv::client {

// The page is both parent and owner by value: as its member this object is destroyed before the
// QWidget base deletes children, and it leaves the parent's child list then, so it is not deleted
// twice.
PageEditLogger::PageEditLogger(PropertyPage& page) : QObject(&page), page_(page) {}

PageEditLogger::Writer& PageEditLogger::writer()
{
    static Writer w = [](std::int32_t id, const QString& text) { mrv::userlog::gbl_funcs::WriteUserLog(id, text); };
    return w;
}

// isVisible() is also false when a parent is hidden, so a page behind another tab logs no changes.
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
    // textChanged also fires when code sets the text, so here only live() keeps a binding from
    // marking the box.
    connect(box, &QPlainTextEdit::textChanged, this, [this, box] { edited(box); });
    box->installEventFilter(this);
}

void PageEditLogger::watchCheck(QAbstractButton* box, Parts parts, std::int32_t setId, std::int32_t clearId)
{
    // toggled follows setChecked as well as clicks, hence the live() test. If two buttons of an
    // exclusive group are watched, one choice writes two entries: one set, one cleared.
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
        // The mark alone decides, not live(), so an edit made while the page was shown is still
        // written if hiding the page takes the focus away. The text is not compared with the
        // earlier one.
        if (TextWatch* w = find(watched); w && w->marked) {
            w->marked = false;
            write(w->id, w->parts());
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mrv::client
