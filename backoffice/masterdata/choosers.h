#pragma once

class QWidget;
class TDM_CS;

// Start-up makes the shared choosers of the back office once, owned by the main window:
// xzkh, xzghs, XZSP, XZSP_XS, xspxxs and xspx.
void createChoosers(TDM_CS &dm, QWidget *owner);
