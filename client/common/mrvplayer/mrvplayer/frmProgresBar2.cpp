/*
 * Lays out a window with two bars, whose setters leave the shown value alone when given one
 * outside 0..100. A press of the button sets a flag and then raises a signal, so a caller may poll
 * or listen.
 */
#include "mrvplayer/frmProgresBar2.h"

#include "mrvplayer/ProgressParts.h"

#include "mrvlang/TranslateForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace mrv::player {

using namespace progress;

frmProgresBar2::frmProgresBar2(QWidget* owner) : QDialog(owner, kFlags)
{
    setUp(this, "frmProgresBar2", 4740, 2100);
    Label1 = bigLabel(this, "Label1", 75, 240, 4545, 525);
    Label2 = bigLabel(this, "Label2", 2730, 450, 2085, 360);
    pbPartial = bar(this, "pbPartial", 60, 780, 4590, 255);
    pbTotal = bar(this, "pbTotal", 60, 1170, 4590, 255);
    cmdCancel = cancelButton(this, 1770, 1545);
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        // Set before the signal, so that a directly connected slot already sees Cancel() true.
        cancel_ = true;
        emit Cancelled();
    });
    mrv::lang::mdl_ml::TranslateForm(this);
}

void frmProgresBar2::setMsg(const QString& text) { Label1->setText(text); }

void frmProgresBar2::SetValPartial(int value) { setIfInRange(pbPartial, value); }

void frmProgresBar2::SetValTotal(int value) { setIfInRange(pbTotal, value); }

} // namespace mrv::player
