/*
 * Lets the user choose between equalizing a picture and adjusting its black point, white point and
 * gamma, and reports the choice through signals. The text boxes hold the values: a slider the user
 * moves writes its box, and the box's text handler checks the text, moves the slider if the text
 * came from elsewhere, and emits the setting. Values are loaded from a '#'-separated string or
 * from a camera record; the record sets recordForm_, which changes how the tick box acts. The
 * flags loading_, correcting_ and textToSlider_ keep the handlers from answering one another.
 */
#include "imageproc/frmImageProcCV.h"

#include "mrvlang/mdl_ml.h"

#include "camera/C_DBCam.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace mrv::player {
namespace {

using mrv::lang::mdl_ml::GetTextOrEnglish;

// Numbers as the user's regional settings write them; the other decimal
// separator is taken too, since the boxes accept both.
std::optional<double> number(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The regional reading goes first. Only when it fails is a comma turned into a point and the
    // text read again, so "0,5" still gives 0.5 where the locale refuses it.
    double v = QLocale::system().toDouble(t, &ok);
    if (!ok) {
        QString swapped = t;
        swapped.replace(QLatin1Char(','), QLatin1Char('.'));
        v = QLocale::c().toDouble(swapped, &ok);
    }
    // QLocale also reads words such as "inf" and "nan" as numbers; they are refused here, so the
    // range checks of the callers see finite values.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> integer(const QString& text, int low, int high)
{
    const std::optional<double> v = number(text);
    // "12.0" passes as 12 and "12.5" is refused. The range is checked before the cast, which
    // therefore cannot overflow.
    if (!v || *v != std::floor(*v) || *v < low || *v > high)
        return std::nullopt;
    return static_cast<int>(*v);
}

std::optional<double> levelOf(const QString& text)
{
    const std::optional<double> v = number(text);
    if (!v || *v < 0 || *v > 1)
        return std::nullopt;
    return v;
}

std::optional<double> gammaOf(const QString& text)
{
    const std::optional<double> v = number(text);
    // 0.1 is accepted and 10 is not, which is why PositionGamma stops at 9.99.
    if (!v || *v < 0.1 || *v >= 10)
        return std::nullopt;
    return v;
}

// The two ranges are offset by 2, the least distance kept between the points: the lowest white, 2,
// still leaves black 0, and the highest black, 253, leaves white 255. A correction made by
// keepPointsApart thus stays in range.
constexpr int kBlackLow = 0, kBlackHigh = 253, kWhiteLow = 2, kWhiteHigh = 255;

std::optional<int> blackOf(const QString& text) { return integer(text, kBlackLow, kBlackHigh); }
std::optional<int> whiteOf(const QString& text) { return integer(text, kWhiteLow, kWhiteHigh); }

QString shown(double value)
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Two decimals fit the four characters of the level and gamma boxes.
    return locale.toString(std::round(value * 100) / 100, 'g', 3);
}

QSlider* slider(QWidget* parent, int low, int high)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setRange(low, high);
    s->setSingleStep(1);
    s->setPageStep(5);
    return s;
}

QLineEdit* textBox(QWidget* parent, int length)
{
    auto* t = new QLineEdit(parent);
    // The limit also cuts text set from code, so what is written here must fit it.
    t->setMaxLength(length);
    t->setFixedWidth(40);
    return t;
}

} // namespace

frmImageProcCV::frmImageProcCV(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmImageProcCV"));
    auto* outer = new QVBoxLayout(this);
    chkEnableproc = new QCheckBox(this);
    chkEnableproc->setObjectName(QStringLiteral("chkEnableproc"));
    outer->addWidget(chkEnableproc);

    optionArea_ = new QWidget(this);
    auto* area = new QVBoxLayout(optionArea_);
    area->setContentsMargins(0, 0, 0, 0);
    OptEqu = new QRadioButton(optionArea_);
    OptEqu->setObjectName(QStringLiteral("OptEqu"));
    OptLevel = new QRadioButton(optionArea_);
    OptLevel->setObjectName(QStringLiteral("OptLevel"));
    // The group makes the two options exclude each other. It also refuses to leave both off by
    // itself, hence the detour in clearOptions and selectOption.
    options_ = new QButtonGroup(this);
    options_->addButton(OptEqu);
    options_->addButton(OptLevel);

    Frame1 = new QFrame(optionArea_);
    Frame1->setFrameShape(QFrame::StyledPanel);
    auto* eq = new QGridLayout(Frame1);
    SliderEq = slider(Frame1, 0, 100);
    SliderEq->setObjectName(QStringLiteral("SliderEq"));
    SliderEq->setTickPosition(QSlider::TicksBelow);
    SliderEq->setTickInterval(50);
    txtEqu = textBox(Frame1, 4);
    txtEqu->setObjectName(QStringLiteral("txtEqu"));
    eq->addWidget(SliderEq, 0, 0);
    eq->addWidget(txtEqu, 0, 1);

    Frame2 = new QFrame(optionArea_);
    Frame2->setFrameShape(QFrame::StyledPanel);
    auto* lv = new QGridLayout(Frame2);
    lblNegro = new QLabel(Frame2);
    SliderNegro = slider(Frame2, kBlackLow, kBlackHigh);
    SliderNegro->setObjectName(QStringLiteral("SliderNegro"));
    txtNegro = textBox(Frame2, 3);
    txtNegro->setObjectName(QStringLiteral("txtNegro"));
    lblBlanco = new QLabel(Frame2);
    SliderBlanco = slider(Frame2, kWhiteLow, kWhiteHigh);
    SliderBlanco->setObjectName(QStringLiteral("SliderBlanco"));
    txtBlanco = textBox(Frame2, 3);
    txtBlanco->setObjectName(QStringLiteral("txtBlanco"));
    lblGamma = new QLabel(Frame2);
    SliderGamma = slider(Frame2, 5, 95);
    SliderGamma->setObjectName(QStringLiteral("SliderGamma"));
    txtGamma = textBox(Frame2, 4);
    txtGamma->setObjectName(QStringLiteral("txtGamma"));
    int row = 0;
    for (auto [label, s, t] : {std::tuple{lblNegro, SliderNegro, txtNegro}, std::tuple{lblBlanco, SliderBlanco, txtBlanco},
                               std::tuple{lblGamma, SliderGamma, txtGamma}}) {
        lv->addWidget(label, row++, 0, 1, 2);
        lv->addWidget(s, row, 0);
        lv->addWidget(t, row++, 1);
    }
    area->addWidget(OptEqu);
    area->addWidget(Frame1);
    area->addWidget(OptLevel);
    area->addWidget(Frame2);
    outer->addWidget(optionArea_);

    // As designed: box ticked, the neutral values in the boxes.
    chkEnableproc->setChecked(true);
    // These values are set before the connections below, so building the window emits nothing.
    txtEqu->setText(QStringLiteral("0"));
    txtNegro->setText(QStringLiteral("0"));
    txtBlanco->setText(QStringLiteral("255"));
    txtGamma->setText(QStringLiteral("1"));
    // The text handlers are not connected yet and cannot place the sliders, so the two whose
    // neutral position is not their lowest are placed by hand; 50 is GammaPosition(1).
    SliderBlanco->setValue(kWhiteHigh);
    SliderGamma->setValue(50);

    connect(chkEnableproc, &QCheckBox::toggled, this, [this] { boxChanged(); });
    // Moving from one option to the other toggles both buttons. Only the one going on is answered,
    // so the owner gets one pair of signals per change.
    connect(OptEqu, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            equChosen();
    });
    connect(OptLevel, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            levelChosen();
    });
    // Only what the user does with a slider writes its box: a slider moved
    // by its box must not write the box back.
    for (QSlider* s : {SliderEq, SliderNegro, SliderBlanco, SliderGamma})
        connect(s, &QSlider::actionTriggered, this, [this, s] { sliderScrolled(s); });
    connect(txtEqu, &QLineEdit::textChanged, this, [this] { equTextChanged(); });
    connect(txtNegro, &QLineEdit::textChanged, this, [this] { pointTextChanged(Point::Black); });
    connect(txtBlanco, &QLineEdit::textChanged, this, [this] { pointTextChanged(Point::White); });
    connect(txtGamma, &QLineEdit::textChanged, this, [this] { gammaTextChanged(); });
    for (QLineEdit* t : {txtEqu, txtNegro, txtBlanco, txtGamma})
        t->installEventFilter(this);

    setWindowTitle(GetTextOrEnglish(2039));
    chkEnableproc->setText(GetTextOrEnglish(2040));
    OptEqu->setText(GetTextOrEnglish(2041));
    OptLevel->setText(GetTextOrEnglish(2042));
    lblNegro->setText(GetTextOrEnglish(2043));
    lblBlanco->setText(GetTextOrEnglish(2044));
    lblGamma->setText(GetTextOrEnglish(2045));
    // 2790 x 3780 twips.
    setFixedSize(sizeHint().expandedTo(QSize(186, 252)));
}

// Sets the starting state once, at the first show or the first GetImageProcValues, whichever comes
// first. A window filled by DBCam counts as loaded already, so showing it does not wipe the
// record's values.
void frmImageProcCV::ensureLoaded()
{
    if (loaded_)
        return;
    loaded_ = true;
    if (recordForm_)
        return;
    // Clearing the designed tick switches processing off at the owner.
    loading_ = true;
    // The tick goes first: with the box off, the text changes that follow find neither processing
    // active and emit nothing. The owner gets the raiseOff signals from boxChanged, provided it is
    // connected by then.
    chkEnableproc->setChecked(false);
    txtEqu->setText(QStringLiteral("0"));
    txtNegro->setText(QStringLiteral("0"));
    txtBlanco->setText(QStringLiteral("255"));
    txtGamma->setText(QStringLiteral("1"));
    clearOptions();
    setEnableStates();
    loading_ = false;
}

void frmImageProcCV::showEvent(QShowEvent* event)
{
    ensureLoaded();
    QWidget::showEvent(event);
}

// Takes six parts: equalize flag, level, levels flag, black, white, gamma. "0#0.5#1#10#200#1.2"
// selects levels with black 10, white 200 and gamma 1.2, and keeps 0.5 in the unused level box.
// With another number of parts the controls stay as they are. A part that cannot be read or is out
// of range takes its neutral value.
void frmImageProcCV::GetImageProcValues(const QString& setting)
{
    ensureLoaded();
    const QStringList parts = setting.split(QLatin1Char('#'));
    if (parts.size() != 6)
        return;
    // While this is set, keepPointsApart does nothing, so the first point written cannot push the
    // other before that one is written too.
    loading_ = true;
    const double level = levelOf(parts[1]).value_or(0);
    const int black = blackOf(parts[3]).value_or(0);
    const int white = whiteOf(parts[4]).value_or(kWhiteHigh);
    const double gamma = gammaOf(parts[5]).value_or(1);
    chkEnableproc->setChecked(true);
    txtEqu->setText(shown(level));
    // Points that are crossed or too close are replaced as a pair: 200 and 100 become 0 and 2, not
    // a corrected 200 and 202.
    if (black > white - 2) {
        txtNegro->setText(QStringLiteral("0"));
        txtBlanco->setText(QStringLiteral("2"));
    } else {
        txtNegro->setText(QString::number(black));
        txtBlanco->setText(QString::number(white));
    }
    txtGamma->setText(shown(gamma));
    // Choosing an option applies the stored processing; levels win when
    // both flags are set.
    selectOption(OptEqu, parts[0] == QLatin1String("1"));
    // With both flags set, the first call emits the equalizing signals, then this one unchecks
    // OptEqu through the group and emits the levels signals, which are the last the owner sees.
    selectOption(OptLevel, parts[2] == QLatin1String("1"));
    setEnableStates();
    loading_ = false;
}

void frmImageProcCV::DBCam(const mrv::brennix::C_DBCam& record)
{
    // Both flags must be set before the tick changes: recordForm_ makes boxChanged return early
    // while the window is hidden, and loaded_ keeps a later ensureLoaded from resetting the
    // values.
    recordForm_ = true;
    loaded_ = true;
    loading_ = true;
    chkEnableproc->setChecked(record.ImageProc);
    txtEqu->setText(shown(record.equLevel));
    if (record.BlackPoint > record.WhitePoint - 2) {
        txtNegro->setText(QStringLiteral("0"));
        txtBlanco->setText(QStringLiteral("2"));
    } else {
        // The record's points are not range-checked here. One outside its range leaves its slider
        // where it was, and BlackPoint or WhitePoint then returns the neutral value.
        txtNegro->setText(QString::number(record.BlackPoint));
        txtBlanco->setText(QString::number(record.WhitePoint));
    }
    txtGamma->setText(shown(record.Gamma));
    // If the box is ticked, choosing an option emits its signals even while the window is hidden;
    // only the tick's own handler waits for visibility.
    selectOption(OptEqu, record.EQUProc);
    selectOption(OptLevel, record.NivelProc);
    setEnableStates();
    loading_ = false;
}

// Call this after the values are loaded: setEnableStates enables the chosen option's controls
// again, and a change of the tick enables the option area.
void frmImageProcCV::DisableAll()
{
    for (QWidget* w : {static_cast<QWidget*>(chkEnableproc), optionArea_, static_cast<QWidget*>(OptEqu),
                       static_cast<QWidget*>(OptLevel), static_cast<QWidget*>(Frame1), static_cast<QWidget*>(Frame2),
                       static_cast<QWidget*>(SliderEq), static_cast<QWidget*>(SliderNegro),
                       static_cast<QWidget*>(SliderBlanco), static_cast<QWidget*>(SliderGamma),
                       static_cast<QWidget*>(txtEqu), static_cast<QWidget*>(txtNegro),
                       static_cast<QWidget*>(txtBlanco), static_cast<QWidget*>(txtGamma),
                       static_cast<QWidget*>(lblNegro), static_cast<QWidget*>(lblBlanco),
                       static_cast<QWidget*>(lblGamma)})
        w->setEnabled(false);
}

bool frmImageProcCV::EnableProc() const { return chkEnableproc->isChecked(); }
bool frmImageProcCV::EQUProc() const { return EnableProc() && OptEqu->isChecked(); }
bool frmImageProcCV::NivelProc() const { return EnableProc() && OptLevel->isChecked(); }
// Read from the box, not the slider. An option that is off, or text that cannot be read, gives the
// neutral value, so callers need no check of their own; the getters below follow the same rule.
double frmImageProcCV::equLevel() const { return EQUProc() ? levelOf(txtEqu->text()).value_or(0) : 0; }

std::int16_t frmImageProcCV::BlackPoint() const
{
    return static_cast<std::int16_t>(NivelProc() ? blackOf(txtNegro->text()).value_or(0) : 0);
}

std::int16_t frmImageProcCV::WhitePoint() const
{
    return static_cast<std::int16_t>(NivelProc() ? whiteOf(txtBlanco->text()).value_or(kWhiteHigh) : kWhiteHigh);
}

double frmImageProcCV::Gamma() const { return NivelProc() ? gammaOf(txtGamma->text()).value_or(1) : 1; }

// Places gamma on the 5 to 95 slider, high gamma to the left: 1 sits at 50, 2 at 45, 0.5 at 55 and
// 0.1 at 95. Both formulas meet at 50. The gamma must not be zero; the caller here passes values
// of at least 0.1.
int frmImageProcCV::GammaPosition(double gamma)
{
    const double p = gamma >= 1 ? 55 - 5 * gamma : (45 * gamma + 5) / gamma;
    // Halves to even, as the settings were always placed.
    return static_cast<int>(std::nearbyint(p));
}

// The inverse of GammaPosition: 45 gives 2 and 55 gives 0.5. Position 5 would give 10, which
// gammaOf refuses, so the result is capped.
double frmImageProcCV::PositionGamma(int position)
{
    const double g = position > 50 ? 1 / ((position - 50) / 5.0 + 1) : (50 - position) / 5.0 + 1;
    return g > 9.99 ? 9.99 : g;
}

// While keepPointsApart rewrites a box, both tests are false, so the half-corrected pair is not
// sent.
bool frmImageProcCV::equActive() const { return EnableProc() && OptEqu->isChecked() && !correcting_; }
bool frmImageProcCV::levelsActive() const { return EnableProc() && OptLevel->isChecked() && !correcting_; }

void frmImageProcCV::raiseEqualizeLevels()
{
    // The other processing is switched off before this one is set, so the owner does not keep
    // both. Three zeros stand for no levels adjustment, as in raiseOff.
    emit AdjustLevels(0, 0, 0);
    emit Equalize(equLevel());
}

void frmImageProcCV::raiseLevels()
{
    emit Equalize(0);
    emit AdjustLevels(BlackPoint(), WhitePoint(), Gamma());
}

void frmImageProcCV::raiseOff()
{
    emit Equalize(0);
    emit AdjustLevels(0, 0, 0);
}

// Follows the options alone. The tick acts through optionArea_, since a disabled parent disables
// its children in Qt.
void frmImageProcCV::setEnableStates()
{
    const bool eq = OptEqu->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(Frame1), static_cast<QWidget*>(SliderEq), static_cast<QWidget*>(txtEqu)})
        w->setEnabled(eq);
    const bool lv = OptLevel->isChecked();
    for (QWidget* w :
         {static_cast<QWidget*>(Frame2), static_cast<QWidget*>(SliderNegro), static_cast<QWidget*>(SliderBlanco),
          static_cast<QWidget*>(SliderGamma), static_cast<QWidget*>(lblNegro), static_cast<QWidget*>(lblBlanco),
          static_cast<QWidget*>(lblGamma), static_cast<QWidget*>(txtNegro), static_cast<QWidget*>(txtBlanco),
          static_cast<QWidget*>(txtGamma)})
        w->setEnabled(lv);
}

void frmImageProcCV::clearOptions()
{
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted for
    // the moment.
    options_->setExclusive(false);
    OptEqu->setChecked(false);
    OptLevel->setChecked(false);
    options_->setExclusive(true);
}

void frmImageProcCV::selectOption(QRadioButton* option, bool on)
{
    if (on) {
        option->setChecked(true);
    } else if (option->isChecked()) {
        options_->setExclusive(false);
        option->setChecked(false);
        options_->setExclusive(true);
    }
}

void frmImageProcCV::boxChanged()
{
    const bool on = EnableProc();
    optionArea_->setEnabled(on);
    OptEqu->setEnabled(on);
    OptLevel->setEnabled(on);
    setEnableStates();
    // The live viewer's box acts only on what the user does with it.
    if (recordForm_) {
        // A hidden record form stays silent while DBCam sets the tick. A visible one emits
        // ProcessingSwitched and then also goes on to the signals below.
        if (!isVisible())
            return;
        emit ProcessingSwitched(on);
    }
    // Ticking the box with neither option chosen emits nothing here; the signals follow when an
    // option is picked.
    if (!on)
        raiseOff();
    else if (OptEqu->isChecked())
        raiseEqualizeLevels();
    else if (OptLevel->isChecked())
        raiseLevels();
}

void frmImageProcCV::equChosen()
{
    setEnableStates();
    if (equActive())
        raiseEqualizeLevels();
}

void frmImageProcCV::levelChosen()
{
    setEnableStates();
    if (levelsActive())
        raiseLevels();
}

void frmImageProcCV::sliderScrolled(QSlider* s)
{
    // actionTriggered comes before the slider's value is updated, so value() would still be the
    // old one; sliderPosition() is already the new one.
    const int p = s->sliderPosition();
    const bool wasScrolling = scrolling_;
    scrolling_ = true;
    // Keeps the box from moving the slider under the user's hand. Position 94 is gamma 0.102,
    // shown as 0.1, which would send the slider to 95.
    textToSlider_ = false;
    if (s == SliderEq)
        txtEqu->setText(shown(p / 100.0));
    else if (s == SliderNegro && !correcting_)
        txtNegro->setText(QString::number(p));
    else if (s == SliderBlanco && !correcting_)
        txtBlanco->setText(QString::number(p));
    else if (s == SliderGamma)
        txtGamma->setText(shown(PositionGamma(p)));
    textToSlider_ = true;
    scrolling_ = wasScrolling;
}

void frmImageProcCV::equTextChanged()
{
    // Runs at each change of the text. Empty or unreadable text puts the slider at 0 but emits
    // nothing, so the last level sent stands until the text is valid again.
    if (const std::optional<double> v = levelOf(txtEqu->text())) {
        if (textToSlider_)
            SliderEq->setValue(static_cast<int>(std::lround(*v * 100)));
        if (equActive())
            emit Equalize(equLevel());
    } else {
        SliderEq->setValue(0);
    }
    if (!recordForm_)
        txtEqu->update();
}

void frmImageProcCV::pointTextChanged(Point point)
{
    QLineEdit* box = point == Point::Black ? txtNegro : txtBlanco;
    QSlider* s = point == Point::Black ? SliderNegro : SliderBlanco;
    const std::optional<int> v = point == Point::Black ? blackOf(box->text()) : whiteOf(box->text());
    if (v) {
        // A correction must move the other point's slider even during a scroll, when textToSlider_
        // is off, because that slider is not the one being dragged.
        if (textToSlider_ || correcting_)
            s->setValue(*v);
        if (!correcting_) {
            // The points are put apart before the signal, so the owner gets a valid pair, and gets
            // it once.
            keepPointsApart(point);
            if (levelsActive())
                emit AdjustLevels(BlackPoint(), WhitePoint(), Gamma());
        }
    }
    if (!recordForm_)
        box->update();
}

// The point just changed wins and the other gives way. With white at 100, dragging black to 120
// writes 122 into the white box; that nested change moves the white slider without a signal, and
// the caller then emits 120 and 122.
void frmImageProcCV::keepPointsApart(Point changed)
{
    if (loading_)
        return;
    const std::optional<int> black = blackOf(txtNegro->text());
    const std::optional<int> white = whiteOf(txtBlanco->text());
    // While either box is unreadable there is nothing to compare, and both are left alone.
    if (!black || !white || *black <= *white - 2)
        return;
    // Stops the nested text change from starting a correction of its own and from emitting.
    correcting_ = true;
    if (changed == Point::White)
        txtNegro->setText(QString::number(*white - 2));
    else
        txtBlanco->setText(QString::number(*black + 2));
    correcting_ = false;
}

void frmImageProcCV::gammaTextChanged()
{
    if (const std::optional<double> g = gammaOf(txtGamma->text())) {
        if (textToSlider_)
            SliderGamma->setValue(GammaPosition(*g));
        // Sent whether the text was typed or came from the slider. Unreadable text sends nothing,
        // so the last gamma stands.
        if (levelsActive())
            emit AdjustLevels(BlackPoint(), WhitePoint(), Gamma());
    } else {
        SliderGamma->setValue(0);
    }
    if (!recordForm_)
        txtGamma->update();
}

// Selects a box's text when it gets the focus, so typing replaces it, and swallows characters that
// cannot belong to a number. Pasted text does not pass here as keys, which is why the readers
// still check every value.
bool frmImageProcCV::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::FocusIn) {
        box->selectAll();
    } else if (box && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Movement and editing keys carry no character and pass.
        if (text.isEmpty() || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Tab ||
            key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Escape)
            return QWidget::eventFilter(watched, event);
        const QChar c = text.at(0);
        // Only the level and gamma boxes take a decimal separator, and either one, to match what
        // number() reads.
        const bool decimal = box == txtEqu || box == txtGamma;
        const bool allowed = text.size() == 1 && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                                                  c == QLatin1Char('\b') || c == QLatin1Char(' ') ||
                                                  (decimal && (c == QLatin1Char(',') || c == QLatin1Char('.'))));
        if (!allowed)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmImageProcCV::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // The window can be closed, shown and closed again; unloaded_ makes Unload go out for the
    // first accepted close only.
    if (event->isAccepted() && !unloaded_) {
        unloaded_ = true;
        emit Unload();
    }
}

} // namespace mrv::player
