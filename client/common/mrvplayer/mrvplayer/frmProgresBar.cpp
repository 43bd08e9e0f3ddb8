/*
 * Lays out the one-bar window with the shared progress helpers. Pressing the button only sets a
 * flag, so stopping the work is left to the caller that polls it.
 */
#include "mrvplayer/frmProgresBar.h"

#include "mrvplayer/ProgressParts.h"

#include "mrvlang/TranslateForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace mrv::player {

using namespace progress;

frmProgresBar::frmProgresBar(QWidget* owner) : QDialog(owner, kFlags)
{
    setUp(this, "frmProgresBar", 4740, 2025);
    Label1 = bigLabel(this, "Label1", 75, 240, 4545, 525);
    Label1->setText(QStringLiteral("424"));
    Label2 = bigLabel(this, "Label2", 2730, 450, 2085, 360);
    pgbDetect = bar(this, "pgbDetect", 60, 900, 4590, 330);
    cmdCancel = cancelButton(this, 1680, 1440);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cancel_ = true; });
    // Runs last: the labels must already hold their text numbers, such as 424, to be translated.
    mrv::lang::mdl_ml::TranslateForm(this);
}

} // namespace mrv::player
