#pragma once
// A camera's image-processing settings: processing on or off and, when on,
// histogram equalisation at a strength level or a level adjustment (black
// point, white point, gamma). The dialog does no image work: every change is
// raised at once to its owner (Equalize, AdjustLevels), which hands it to
// its camera control so that the picture shows it.
//
// Two owners fill it differently:
// - the player's playback window calls GetImageProcValues with the camera's
//   setting text ("eq#level#levels#black#white#gamma"). Its first use loads
//   the dialog, which switches processing off (Equalize(0), then
//   AdjustLevels(0, 0, 0)) before the stored setting is applied, so the
//   owner connects before the first call;
// - the live viewer binds a camera record (DBCam); its load sets no values
//   and raises nothing, and ticking or clearing the box acts only while the
//   dialog is shown, after ProcessingSwitched lets the owner log it.
#include <QWidget>

#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace mrv::brennix {
class C_DBCam;
}

namespace mrv::player {

class frmImageProcCV : public QWidget {
    Q_OBJECT
public:
    explicit frmImageProcCV(QWidget* parent = nullptr);

    // Fills the dialog from a setting text; a text of other than six fields
    // changes nothing (after the first use's load).
    void GetImageProcValues(const QString& setting);
    // Fills the dialog from the camera record (the live viewer's form).
    void DBCam(const mrv::brennix::C_DBCam& record);
    // Disables every control (a user without the right to change it).
    void DisableAll();

    // The values the dialog stands for: out-of-range or unselected values
    // read as their neutral replacement (0, 0, 255, 1).
    bool EnableProc() const;
    bool EQUProc() const;
    bool NivelProc() const;
    double equLevel() const;
    std::int16_t BlackPoint() const;
    std::int16_t WhitePoint() const;
    double Gamma() const;

    // Slider position of a gamma value and the gamma a position stands
    // for (position 50 is 1, 5 is 10, 95 is 0.1).
    static int GammaPosition(double gamma);
    static double PositionGamma(int position);

    // The named controls, for the owner's layout and for tests.
    QCheckBox* chkEnableproc = nullptr;
    QRadioButton* OptEqu = nullptr;
    QRadioButton* OptLevel = nullptr;
    QFrame* Frame1 = nullptr;
    QFrame* Frame2 = nullptr;
    QSlider* SliderEq = nullptr;
    QSlider* SliderNegro = nullptr;
    QSlider* SliderBlanco = nullptr;
    QSlider* SliderGamma = nullptr;
    QLineEdit* txtEqu = nullptr;
    QLineEdit* txtNegro = nullptr;
    QLineEdit* txtBlanco = nullptr;
    QLineEdit* txtGamma = nullptr;
    QLabel* lblNegro = nullptr;
    QLabel* lblBlanco = nullptr;
    QLabel* lblGamma = nullptr;

signals:
    // 0 switches equalisation off.
    void Equalize(double level);
    // All three 0 switch the level adjustment off.
    void AdjustLevels(std::int16_t black, std::int16_t white, double gamma);
    // Closed (by its frame or its owner).
    void Unload();
    // The live viewer's form: the box was ticked (true) or cleared while
    // shown, before the change is raised.
    void ProcessingSwitched(bool on);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Point { Black, White };

    void ensureLoaded();
    void setEnableStates();
    void clearOptions();
    void selectOption(QRadioButton* option, bool on);
    void boxChanged();
    void equChosen();
    void levelChosen();
    void sliderScrolled(QSlider* slider);
    void equTextChanged();
    void pointTextChanged(Point point);
    void gammaTextChanged();
    void keepPointsApart(Point changed);
    bool equActive() const;
    bool levelsActive() const;
    void raiseEqualizeLevels();
    void raiseLevels();
    void raiseOff();

    bool textToSlider_ = true;
    bool scrolling_ = false;
    bool correcting_ = false;
    bool loading_ = false;
    bool loaded_ = false;
    bool recordForm_ = false; // bound to a camera record
    bool unloaded_ = false;
    QButtonGroup* options_ = nullptr;
    QWidget* optionArea_ = nullptr;
};

} // namespace mrv::player
