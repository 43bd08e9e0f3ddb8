/*
 * Lays out a one-bar window without a button and passes the message and the range-checked value on
 * to its two children. The message is shown exactly as given.
 */
#include "mrvplayer/frmprogress.h"

#include "mrvplayer/ProgressParts.h"

#include <QLabel>
#include <QProgressBar>

namespace mrv::player {

using namespace progress;

frmprogress::frmprogress(QWidget* owner) : QDialog(owner, kFlags)
{
    setUp(this, "frmprogress", 4740, 1275);
    Label1 = bigLabel(this, "Label1", 75, 120, 4545, 525);
    Pb = bar(this, "Pb", 60, 825, 4590, 330);
}

void frmprogress::setMsg(const QString& text) { Label1->setText(text); }

void frmprogress::SetVal(int value) { setIfInRange(Pb, value); }

} // namespace mrv::player
