#include "mrvlang/TranslateForm.h"

#include "mrvlang/mdl_ml.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTabBar>
#include <QWidget>

namespace mrv::lang::mdl_ml {
namespace {

template <typename Get, typename Set>
void translate(Get get, Set set, bool label = false)
{
    const QString before = get();
    const QString after = TranslateCaption(before, label);
    if (after != before)
        set(after);
}

void translateHeader(QHeaderView* header)
{
    // A header the view hides shows no caption, only the view's own section
    // numbers, which are no text numbers.
    QAbstractItemModel* model = header->model();
    if (!model || header->isHidden())
        return;
    const Qt::Orientation o = header->orientation();
    const int count = o == Qt::Horizontal ? model->columnCount() : model->rowCount();
    for (int s = 0; s < count; ++s) {
        for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)}) {
            // Only captions the program set: a section nobody named shows
            // the view's own number (an Int), which is no text number.
            const QVariant value = model->headerData(s, o, role);
            if (value.typeId() != QMetaType::QString)
                continue;
            const QString before = value.toString();
            const QString after = TranslateCaption(before);
            if (after != before)
                model->setHeaderData(s, o, after, role);
        }
    }
}

void translateWidget(QWidget* w)
{
    translate([&] { return w->toolTip(); }, [&](const QString& t) { w->setToolTip(t); });
    if (w->isWindow())
        translate([&] { return w->windowTitle(); }, [&](const QString& t) { w->setWindowTitle(t); });
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        translate([&] { return b->text(); }, [&](const QString& t) { b->setText(t); });
    else if (auto* l = qobject_cast<QLabel*>(w))
        translate([&] { return l->text(); }, [&](const QString& t) { l->setText(t); }, true);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        translate([&] { return g->title(); }, [&](const QString& t) { g->setTitle(t); });
    else if (auto* m = qobject_cast<QMenu*>(w))
        translate([&] { return m->title(); }, [&](const QString& t) { m->setTitle(t); });
    else if (auto* bar = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < bar->count(); ++i) {
            translate([&] { return bar->tabText(i); }, [&](const QString& t) { bar->setTabText(i, t); });
            translate([&] { return bar->tabToolTip(i); }, [&](const QString& t) { bar->setTabToolTip(i, t); });
        }
    } else if (auto* h = qobject_cast<QHeaderView*>(w))
        translateHeader(h);
}

// Whether `o` is a part of a calendar under `form`: its buttons show the
// year and the month, dates that may read as text numbers.
bool insideCalendar(const QObject* o, const QObject* form)
{
    for (; o && o != form; o = o->parent())
        if (qobject_cast<const QCalendarWidget*>(o))
            return true;
    return false;
}

} // namespace

QString TranslateCaption(const QString& caption, bool label)
{
    QStringView digits(caption);
    const bool colon = label && digits.endsWith(QLatin1Char(':'));
    if (colon)
        digits.chop(1);
    digits = digits.trimmed();
    if (digits.isEmpty())
        return caption;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return caption;
    }
    bool ok = false;
    const std::int32_t number = digits.toInt(&ok);
    if (!ok)
        return caption;
    // Text number from data: a numeric caption of the window, read where the windows set them.
    QString text = GetTextOrEnglish(number);
    if (colon)
        text += QLatin1Char(':');
    return text;
}

void TranslateForm(QWidget* form)
{
    if (!form)
        return;
    // Actions first: tool buttons take their captions from them.
    QList<QAction*> actions = form->findChildren<QAction*>();
    actions += form->actions();
    for (QAction* a : actions) {
        if (insideCalendar(a, form))
            continue;
        translate([&] { return a->text(); }, [&](const QString& t) { a->setText(t); });
        translate([&] { return a->toolTip(); }, [&](const QString& t) { a->setToolTip(t); });
    }
    translateWidget(form);
    // A form docked into another window (a sub-window of the main window's
    // area) is no window of its own, yet its title is the caption its frame
    // shows.
    if (!form->isWindow())
        translate([&] { return form->windowTitle(); }, [&](const QString& t) { form->setWindowTitle(t); });
    for (QWidget* w : form->findChildren<QWidget*>())
        if (!insideCalendar(w, form))
            translateWidget(w);
}

std::int16_t LoadLanguageShowingError(mrv::brennix::C_DBConnection& connection, const QString& title,
                                      QWidget* parent)
{
    QString reason;
    if (LoadLanguage(connection, &reason) == 0)
        return 0;
    QMessageBox box(QMessageBox::Critical, title, QString::fromLatin1(kLanguageError), QMessageBox::Ok, parent);
    box.setInformativeText(LanguageErrorDetail(reason));
    box.exec();
    return -1;
}

} // namespace mrv::lang::mdl_ml
