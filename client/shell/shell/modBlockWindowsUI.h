#pragma once
// Kiosk mode's local lock: an application-wide key filter that, in kiosk
// mode, swallows the task-switching keys (Alt+Tab, Alt+Esc, Ctrl+Esc, the
// Meta keys); in both modes it hands Esc to the viewer, view or salvo window
// in front, Ctrl+T to the camera viewer on top, and turns Ctrl+F10 into the
// kiosk dialog. Whether kiosk mode is on is the lock-down tool's flag
// "DisableTaskMgr" in the user's own hive (registry/HKCU.<uid>.ini, key
// "<uid>\Software\Microsoft\Windows\CurrentVersion\Policies\System").
// Hiding the desktop's panel and automatic logon belong to the display
// manager and are left alone.
#include <QString>

#include <cstdint>

namespace mrv::client::shell::modBlockWindowsUI {

inline constexpr const char* kPolicyKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

void LockDesktop();
void UnlockDesktop();
void InstallKeyboardHook();
void RemoveKeyboardHook();
bool KeyboardHookInstalled();
void HideWindowsTaskbar();
void ShowWindowsTaskbar();
void SetKioskLogon();
void ClearKioskLogon();
bool IsTaskMgrDisabled();
// The user's id as text ("1000").
QString GetCurrentUserSid();
// The user's policy key in the user's hive.
QString PolicyKeyOf(const QString& sid);
// DWORD as decimal text; a missing value reads "0".
QString RegReadDword(const QString& key, const QString& name);

} // namespace mrv::client::shell::modBlockWindowsUI
