#pragma once

class CMainDlg;
class QtSecretStore;

// Shows the password that `secrets` reads in the background for `dialog` in its "Password:"
// field once it has come, unless something was typed there in the meantime.
void FillPasswordFieldWhenRead(CMainDlg& dialog, QtSecretStore& secrets);
