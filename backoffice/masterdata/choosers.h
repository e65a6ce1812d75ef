#pragma once

class QWidget;
class TDM_CS;

// Start-up makes the shared choosers of the back office once, owned by the main window:
// xzkh, xzghs, XZSP, XZSP_XS, xspxxs and xspx.
void createChoosers(TDM_CS &dm, QWidget *owner);

// The add-member dialog TJKH, owned by the main window; its introducer is picked with xzkh.
void createAddMemberDialog(TDM_CS &dm, QWidget *owner);
