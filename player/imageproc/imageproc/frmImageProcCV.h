#pragma once
// A camera's image-processing settings: equalisation at a level, or levels
// (black point, white point, gamma). Each change is reported at once, so
// that the live picture shows it; the window keeps the values, the caller
// reads them and stores them.
#include <QWidget>

#include <cstdint>

class QCheckBox;
class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;

namespace mrv::brennix {
class C_DBCam;
}

namespace mrv::player {

class frmImageProcCV : public QWidget {
    Q_OBJECT
public:
    explicit frmImageProcCV(QWidget* parent = nullptr);

    // Shows the record's settings.
    void DBCam(const mrv::brennix::C_DBCam& record);

    bool EnableProc() const;
    bool EQUProc() const;
    double equLevel() const;
    bool NivelProc() const;
    std::int16_t BlackPoint() const;
    std::int16_t WhitePoint() const;
    double Gamma() const;

signals:
    void Equalize(double level);
    void AdjustLevels(std::int16_t black, std::int16_t white, double gamma);
    // Closed (by its frame or its owner).
    void Unload();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void changed();

    QCheckBox* enable_ = nullptr;
    QRadioButton* equalize_ = nullptr;
    QRadioButton* levels_ = nullptr;
    QDoubleSpinBox* level_ = nullptr;
    QSpinBox* black_ = nullptr;
    QSpinBox* white_ = nullptr;
    QDoubleSpinBox* gamma_ = nullptr;
    bool filling_ = false;
    bool unloaded_ = false;
};

} // namespace mrv::player
