#pragma once
// The window's state as plain models: fields, tables, check lists, logs and the current
// settings. The window shows it; the CLI prints it; core operations read and change it.
#include <atomic>
#include <string>
#include <vector>

#include "util/CheckList.h"
#include "util/Grid.h"
#include "util/Settings.h"
#include "util/TextLog.h"

namespace quorvel {

struct Workspace {
    CurrentSettings settings;

    // Page "FindArma"
    std::string edSelected;    // game folder field
    std::string Edit1 = "0";   // files found
    Grid StringGrid1{2, 2};    // local addon table

    // Page "Client Sync Addons"
    std::string Edit2 = "127.0.0.1";  // host address
    std::string Edit12 = "MyLogin";   // login
    std::string Edit13 = "TeaKettles";// password
    std::string Edit3 = "21";         // port
    std::string Edit10;               // download folder field
    std::string Edit11;               // extract folder field
    std::string Edit15 = "0";         // records read from the server list
    Grid StringGrid2{3, 5};           // server addon table
    CheckList CheckListBox1;          // mismatch list
    TextLog Memo3;                    // client log
    std::vector<std::string> ListBox2;// host listing at connect
    std::atomic<int> AbMeter2{0};     // extraction progress, percent

    // Page "Server Host Addons"
    std::string Edit4;                // upload folder field
    std::string Edit5 = "0";          // entries in the hosting list
    std::string Edit14 = "0";         // archives written
    std::string Edit6 = "MyLogin";    // server login
    std::string Edit7 = "TeaKettles"; // server password
    std::string Edit8 = "21";         // server port
    std::string Edit9 = "Inactive";   // service status
    CheckList CheckListBox2;          // addons to host
    Grid StringGrid3{3, 3};           // upload table
    TextLog Memo1;                    // upload log
    TextLog Memo2;                    // server log
    std::vector<std::string> ListBox1;// upload listing
    std::atomic<int> AbMeter1{0};     // packing progress, percent

    Workspace() {
        StringGrid1.setCell(0, 0, "Addon Name");
        StringGrid1.setCell(1, 0, "CRC key");
        for (Grid* g : {&StringGrid2, &StringGrid3}) {
            g->setCell(0, 0, "Addon Name");
            g->setCell(1, 0, "CRC key");
            g->setCell(2, 0, "Download name");
        }
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
};

}  // namespace quorvel
