#include "app/AppWindows.h"

#include "app/TFNew_Project.h"
#include "app/TFOpenConf.h"
#include "s7access/TFS7_Protocol_Set_Access.h"

AppWindows Create_Other_Windows(Shared_State& state, MessageService& messages, QWidget* owner)
{
    AppWindows windows;
    windows.newProject = new TFNew_Project(state, messages, owner);
    windows.openConf = new TFOpenConf(state, owner);
    windows.s7Access = new TFS7_Protocol_Set_Access(state, messages, owner);
    return windows;
}
