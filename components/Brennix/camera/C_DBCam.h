#pragma once
// The camera record: one row of table ref with its child rows (PTZ presets,
// output activations, regions, connection and analysis profiles, per-user
// privileges) and the model properties of its brand and model. It reads and
// writes through the C_DBConnection it is given, locally or through the
// publishing service alike. The column lists follow the database generation
// of the process (CGlobal::Version).
//
//   C_DBCam cam;
//   cam.setDBConn(&conn);
//   if (cam.LoadCamera(3) == 0) { cam.Nm = "Gate"; cam.UpdateCam(); }
#include "records/C_Actvs.h"
#include "records/C_CxProfile.h"
#include "records/C_IVProfile.h"
#include "records/C_Positions.h"
#include "records/C_Rgns.h"
#include "records/Collection.h"
#include "records/UserPrivileges.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace mrv::hawkridge {
class CHawkridge;
}

namespace mrv::brennix {

class C_DBConnection;
class WriteTransaction;

class C_DBCam {
public:
    using Positions = Collection<C_Positions>;
    using Actvs = Collection<C_Actvs>;
    using Rgns = Collection<C_Rgns>;
    using CxProfiles = Collection<C_CxProfile>;
    using IVProfiles = Collection<C_IVProfile>;

    C_DBCam();
    ~C_DBCam();
    C_DBCam(const C_DBCam&) = delete;
    C_DBCam& operator=(const C_DBCam&) = delete;

    // Fields, in the order of the record's interface.
    std::int16_t DbCamId = -1; // -1 while the record is not stored
    QString Nm;
    QString nmx;
    // Eight raw bytes held as a double: the coded MAC address in bytes 0..5.
    double Id = 0;
    QString Brand;
    const QString& Model() const { return model_; }
    // Stores the model name, loads the model's properties and rebuilds the
    // two default profiles.
    void setModel(const QString& model);
    QString ip;                 // "ONVIF(uuid)" names an ONVIF device
    std::int32_t Port = 0;
    std::uint8_t num = 0;
    QString usr;
    QString Pwd;
    std::uint8_t fs = 5;
    std::uint8_t Rmtfs = 0;
    std::int32_t rtm = 0;
    QString Path;
    QString RS;
    bool PtzCtrl = false;
    bool PresetMode = false;
    float um = 0;
    bool al = false;
    std::uint8_t Qu = 0;
    std::uint8_t RmtQu = 0;
    bool Wm = false;
    std::int32_t WMSC = 0;
    QString Wv;                 // alarm sound file
    bool WvLoop = true;
    std::uint8_t comp = 0;
    std::uint8_t stream = 0;
    std::uint8_t Rmtcomp = 0;
    std::uint8_t Rmtstream = 0;
    std::uint8_t RXVol = 0;
    std::uint8_t TXVol = 0;
    bool RXMute = false;
    bool TXMute = false;
    bool Audio = false;
    bool ImageProc = false;
    bool EQUProc = false;
    double equLevel = 0;
    bool NivelProc = false;
    std::int16_t BlackPoint = 0;
    std::int16_t WhitePoint = 255;
    double Gamma = 1;
    std::int32_t WhenExpired = -1;
    QString ExtraOptions;
    std::uint8_t ZudCAImg = 0;
    std::uint8_t ZudCASeg = 0;
    std::uint8_t ZudCPImg = 0;
    std::uint8_t ZudCPSeg = 0;
    std::uint8_t ZudPPImg = 0;
    QString ZudPPTm;            // address of the ONVIF device named by ip
    std::uint8_t Flags = 0;

    // Object members, created on first use; a caller may put its own.
    mrv::hawkridge::CHawkridge& Hawkridge();
    void setHawkridge(std::shared_ptr<mrv::hawkridge::CHawkridge> value) { hawkridge_ = std::move(value); }
    Positions& positionsCll() { return positions_; }
    Actvs& actvsCll() { return actvs_; }
    Rgns& rgnsCll() { return rgns_; }
    CxProfiles& CxProfilesCll() { return cxProfiles_; }
    IVProfiles& IVProfilesCll() { return ivProfiles_; }

    void setDBConn(C_DBConnection* connection) { conn_ = connection; }
    C_DBConnection* DBConn() const { return conn_; }
    // "http://[usr:Pwd@]ip:Port".
    QString Url() const;

    // 0 loaded, -1 failed. The record starts from a new record's values, so
    // nothing of a camera loaded before survives.
    std::int16_t LoadCamera(std::int16_t DbId);
    void LoadPositions();
    void LoadCxProfiles();
    void ClearPositions() { positions_.Clear(); }
    void ClearRgns() { rgns_.Clear(); }
    void ClearIVProfiles() { ivProfiles_.Clear(); }
    void ClearActvs() { actvs_.Clear(); }
    void ClearCxProfiles() { cxProfiles_.Clear(); }
    // WMSC becomes the key derived from the text.
    void SetWMSC(QString& p);

    // Stores the record as a new camera (a dummy camera of an imported
    // recording when DummyCam): chooses its code, writes the row and its
    // child rows in one transaction. 0 done, -1 failed (nothing written).
    std::int16_t AddCamToDb(bool DummyCam = false);
    // The same writes inside the caller's open transaction on this record's
    // connection, which commits them with its own rows or drops them all:
    // DbCamId gets the code chosen. 0 written so far, -1 not (the reason in
    // lastError(); the transaction is then marked failed).
    std::int16_t AddCamToDb(WriteTransaction& tx, bool DummyCam = false);
    // Rewrites the row of DbCamId and its child rows in one transaction.
    // 0 done, -1 failed (nothing written).
    std::int16_t UpdateCam();

    // The camera definition file (557 bytes): identity, name, brand, model,
    // address, port and channel count. SaveToFile returns 0 or -1.
    std::int16_t SaveToFile(const QString& p_FileName);
    std::int16_t LoadFromFile(const QString& p_FileName);

    void LoadIVProfiles();
    void LoadExtraOptions();
    std::int32_t RTSPPort = 0;
    bool Dispatch = false;
    UserPrivCollection& UserPrivCll() { return userPrivs_; }
    bool PrivChanged = false;
    void ClearUserPrivs() { UserPrivileges::Clear(userPrivs_); }
    void LoadUserPrivs();

    // The bytes of Id.
    std::array<std::uint8_t, 8> idBytes() const;
    void setIdBytes(const std::array<std::uint8_t, 8>& bytes);
    // Why the last write failed (for diagnostics; no values).
    const QString& lastError() const { return lastError_; }

private:
    class Writer;
    friend class Writer;

    void resetToNew();
    void modelUpdate();
    void parseImageProc(const QString& text);
    QString imageProcText() const;
    bool readSqlServerMark();

    QString model_;
    C_DBConnection* conn_ = nullptr;
    QString sqlServerMark_;
    std::shared_ptr<mrv::hawkridge::CHawkridge> hawkridge_;
    Positions positions_;
    Actvs actvs_;
    Rgns rgns_;
    CxProfiles cxProfiles_;
    IVProfiles ivProfiles_;
    UserPrivCollection userPrivs_;
    QString lastError_;
};

} // namespace mrv::brennix
