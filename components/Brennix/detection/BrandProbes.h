#pragma once
// What the camera detection knows of each make, one table row per make:
// whether its driver has request variants (sub-steps) and which sub-step
// follows which, whether its MAC comes from the address table instead of a
// request, and its two rules: the model rule, which screens the answer to
// the model request and makes the model name, and the MAC rule, which reads
// the MAC address from the answer to the MAC request. The requests
// themselves are the drivers' (C_Cam), the pseudo-requests the query
// handlers'. Makes without a row are passed over in the brand order.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace mrv::brennix::detection {

// The CAMBRAND enumeration: the makes the detection tries.
enum CAMBRAND : std::int16_t {
    AXIS = 0, ARECONT = 1, SONY = 2, PANASONIC = 3, BOSCH = 4, CANON = 5, MOBOTIX = 6, LILIN = 7, DLINK = 8,
    VIVOTEK = 9, ACTI = 10, PELCO = 11, CISCO = 12, HONEYWELL = 13, PLANET = 14, SAMSUNG = 15, TRUEN = 16,
    C3S = 17, SIQURA = 18, HIKVISION = 19, FOSCAM = 20, GRANDSTREAM = 21, XTS = 22, TRUVISION = 23, NEOCOM = 24,
    FLIR = 25, INDIGOVISION = 26, ONVIF = 27, APEXIS = 28, DAHUA = 29, QIHAN = 30, ZTE = 31, EQUITEL = 1000,
};

// The driver's brand key of a make ("AXIS", "3S" ...).
QString brandKey(CAMBRAND brand);
// The order in which the makes are tried (33 makes, AXIS first).
const std::vector<CAMBRAND>& brandOrder();

// What a rule made of an answer.
enum class Verdict { Accept, Reject, End };

// The answer a rule reads, and what it may do with the attempt.
struct Answer {
    QString text;
    QByteArray bytes;
    int step = 0;
    // Stores the model in the driver and loads its properties: the result of
    // the driver's LoadCfgFromDb (0 loaded).
    std::function<std::int16_t(const QString& model)> setModel;
    // The MAC from the address table of this machine (or of the remote
    // station): six upper-case hexadecimal pairs, "" when unknown.
    std::function<QString()> macFromTable;
    // Moves the detection to another make and sub-step (the ONVIF rule).
    std::function<void(CAMBRAND brand, int step)> redirect;
};

struct Result {
    Verdict verdict = Verdict::Reject;
    QString value; // the MAC of an accepted MAC answer
};

struct BrandProbe {
    CAMBRAND brand;
    // The driver takes the sub-step + 1 as its variant selector.
    bool variants;
    // The sub-step after `step`, or -1 when the make has no further one.
    int (*nextStep)(int step);
    // No MAC request: the MAC rule runs at once (the address table).
    bool (*macFromTableOnly)(int step);
    // Ends with setModel() for an accepted answer.
    Result (*model)(const Answer&);
    Result (*mac)(const Answer&);
};

// The row of a make, or null when the make has none.
const BrandProbe* probeFor(CAMBRAND brand);
// The makes that have a row.
std::vector<CAMBRAND> probedBrands();

// The answers no model request may give (error pages of any make).
bool isErrorPage(const QString& text);
// The model acceptance check: the model without the brand key is 3 to 50
// characters (trimmed) and holds no backspace, double quote, "<" or ">".
bool acceptableModel(const QString& model, const QString& brand);
// Whether an I/O device's answer to the model request has a model's own
// form: the whole answer (blanks around it aside) is a model name, one or
// more words of ASCII letters, digits, "-", ".", "_" and "+" one blank
// apart, at least one of them a model number that mixes letters and digits
// ("ioLogik E1214", "E2210", "NE-4110S"). What other devices and web servers
// answer to a request they do not serve ("Bad command", "NAK", "ERR 42",
// "UNKNOWN COMMAND", "Error: ...") has no such number or holds other signs.
bool hasModelForm(const QString& text);

} // namespace mrv::brennix::detection
