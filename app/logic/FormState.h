#pragma once
// What the window shows and edits, kept by control: the texts of the fields, and the core's
// typed lists and counts that the tables, check lists and count fields show. Touched on the
// window's thread only; workers hand their results over by queued calls.
#include <atomic>
#include <string>
#include <vector>

#include "host/UploadFolder.h"
#include "inventory/AddonLists.h"
#include "util/CheckList.h"
#include "util/Grid.h"
#include "util/PercentMeter.h"
#include "util/Settings.h"

namespace quorvel {

struct FormState {
    CurrentSettings settings;

    // Page "FindArma"
    std::string edSelected;  // game folder field
    LocalAddonList local;    // StringGrid1; Edit1 shows its count

    // Page "Client Sync Addons"
    std::string Edit2 = "127.0.0.1";   // host address
    std::string Edit12 = "MyLogin";    // login
    std::string Edit13 = "TeaKettles"; // password
    std::string Edit3 = "21";          // port
    std::string Edit10;                // download folder field
    std::string Edit11;                // extract folder field
    ServerAddonList server;            // StringGrid2; Edit15 shows its count
    CheckList CheckListBox1;           // mismatch list
    std::vector<std::string> ListBox2; // host listing at connect
    PercentMeter AbMeter2;             // extraction progress

    // Page "Server Host Addons"
    std::string Edit4;                 // upload folder field
    HostingList hosting;               // CheckListBox2; Edit5 shows its count
    Grid StringGrid3{3, 3};            // upload table
    int archives = 0;                  // Edit14
    std::string Edit6 = "MyLogin";     // server login
    std::string Edit7 = "TeaKettles";  // server password
    std::string Edit8 = "21";          // server port
    std::string Edit9 = "Inactive";    // service status
    std::vector<std::string> ListBox1; // upload listing
    PercentMeter AbMeter1;             // packing progress

    FormState() {
        StringGrid3.setCell(0, 0, "Addon Name");
        StringGrid3.setCell(1, 0, "CRC key");
        StringGrid3.setCell(2, 0, "Download name");
    }
    FormState(const FormState&) = delete;
    FormState& operator=(const FormState&) = delete;
};

}  // namespace quorvel
