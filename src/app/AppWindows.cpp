#include "app/AppWindows.h"

#include "app/TFDuplicate.h"
#include "app/TFNew_Project.h"
#include "app/TFOpenConf.h"
#include "options/TFAbout.h"
#include "options/TFSoftOptions.h"
#include "params/TFParGen.h"
#include "s7access/TFS7_Protocol_Set_Access.h"
#include "update/TFBoot.h"

AppWindows Create_Other_Windows(Shared_State& state, MessageService& messages, QWidget* owner)
{
    AppWindows windows;
    windows.about = new TFAbout(owner);
    windows.newProject = new TFNew_Project(state, messages, owner);
    windows.openConf = new TFOpenConf(state, owner);
    windows.duplicate = new TFDuplicate(state, messages, owner);
    windows.softOptions = new TFSoftOptions(state, messages, owner);
    windows.parGen = new TFParGen(state, messages, owner);
    windows.boot = new TFBoot(state, messages, owner);
    windows.s7Access = new TFS7_Protocol_Set_Access(state, messages, owner);
    return windows;
}
