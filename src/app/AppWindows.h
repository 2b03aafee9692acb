#pragma once

class MessageService;
class QWidget;
class TFAbout;
class TFBoot;
class TFDuplicate;
class TFNew_Project;
class TFOpenConf;
class TFParGen;
class TFSoftOptions;
class TFS7_Protocol_Set_Access;
struct Shared_State;

// The windows other than the main window. Each is created once, hidden, after
// the main window has built the shared state, and reused for the whole run.
struct AppWindows
{
    TFAbout* about = nullptr;
    TFNew_Project* newProject = nullptr;
    TFOpenConf* openConf = nullptr;
    TFDuplicate* duplicate = nullptr;
    TFSoftOptions* softOptions = nullptr;
    TFBoot* boot = nullptr;
    TFParGen* parGen = nullptr;
    TFS7_Protocol_Set_Access* s7Access = nullptr;
};

// Creates them in start-up order, owned by owner (the main window).
AppWindows Create_Other_Windows(Shared_State& state, MessageService& messages, QWidget* owner);
