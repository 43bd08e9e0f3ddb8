/*
 * Runs the save and compression dialogs behind one exchangeable object. prompter() looks up the
 * replacement on each call and falls back to a built-in instance, so a replacement must stay alive
 * until setPrompter is called again.
 */
#include "navigator/NavigatorPrompter.h"

#include "navigator/CompressionOptionsDialog.h"

#include "MRVFileFolder/MRVCommonDialog.h"

#include <QDir>
#include <QFileDialog>

namespace mrv::navigator {
namespace {

// Returns a reference to the pointer itself, which lets setPrompter assign through it.
NavigatorPrompter*& current()
{
    static NavigatorPrompter* p = nullptr;
    return p;
}

} // namespace

QString NavigatorPrompter::SaveFileName(QWidget* owner, const QString& title, const QString& filter,
                                        const QString& folder, const QString& name)
{
    const QString filters = mrv::client::MRVCommonDialog::NameFilters(filter).join(QStringLiteral(";;"));
    const QString start = name.isEmpty() ? folder : QDir(folder).filePath(name);
    return QFileDialog::getSaveFileName(owner, title, start, filters, nullptr, QFileDialog::DontConfirmOverwrite);
}

bool NavigatorPrompter::ChooseCompression(QWidget* owner, mrv::avi::CompressionOptions& options)
{
    CompressionOptionsDialog dialog(owner);
    dialog.setOptions(options);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Written only on acceptance; cancelling leaves the caller's options untouched.
    options = dialog.options();
    return true;
}

NavigatorPrompter& prompter()
{
    static NavigatorPrompter real;
    return current() ? *current() : real;
}

void setPrompter(NavigatorPrompter* p)
{
    current() = p;
}

} // namespace mrv::navigator
