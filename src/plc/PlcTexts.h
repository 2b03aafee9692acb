#pragma once

// The texts of the PLC test (plc/PlcReads, plc/PlcTest, the test window and
// gc20417-cli plc-test), by their index in the text table.
namespace plc {

// What went wrong reading a rule.
inline constexpr int Text_Plc_Refused = 1750;       // connection refused by %1:%2
inline constexpr int Text_Plc_No_Answer = 1751;     // no answer from %1:%2 within %3 ms
inline constexpr int Text_Plc_Rejected = 1752;      // the PLC at %1:%2 refused the connection (TSAP %3)
inline constexpr int Text_Plc_No_Db = 1753;         // DB %1 does not exist
inline constexpr int Text_Plc_No_Area = 1754;       // the area of %1 does not exist
inline constexpr int Text_Plc_Out_Of_Range = 1755;  // address out of range
inline constexpr int Text_Plc_Access_Denied = 1756; // PUT/GET or optimized access
inline constexpr int Text_Plc_Type_Not_Supported = 1757;
inline constexpr int Text_Plc_Other_Error = 1758;  // S7comm error: %1 (snap7's own text)
inline constexpr int Text_Plc_Not_A_String = 1759; // length bytes %1 (maximum) and %2 (actual), rule %3
inline constexpr int Text_Plc_Short_Answer = 1760; // %1 bytes answered, %2 expected
// Why a rule is not tested.
inline constexpr int Text_Plc_Unknown_Plc_Type = 1761;  // "%1"
inline constexpr int Text_Plc_Unknown_Data_Type = 1762; // "%1"
inline constexpr int Text_Plc_Unknown_Area = 1763;      // "%1"
inline constexpr int Text_Plc_Bad_Bit = 1764;           // "%1"
inline constexpr int Text_Plc_No_Library = 1765;        // %1: the loader's reason
inline constexpr int Text_Plc_Cancelled = 1766;
// The editor's button and the test window.
inline constexpr int Text_Plc_Test_Button = 1767;
inline constexpr int Text_Plc_Test_Hint = 1768;
inline constexpr int Text_Plc_Test_Title = 1769;
inline constexpr int Text_Plc_Progress = 1770;           // PLC %1 of %2, %3 of %4 rules
inline constexpr int Text_Plc_Summary = 1771;            // %1 of %2 rules read; %3 errors
inline constexpr int Text_Plc_Summary_Not_Tested = 1772; // ; %1 not tested
inline constexpr int Text_Plc_Summary_Cancelled = 1773;  // cancelled: %1 of %2 rules read
inline constexpr int Text_Plc_Column_List = 1774;
inline constexpr int Text_Plc_Column_Row = 1775;
inline constexpr int Text_Plc_Column_Address = 1776;
inline constexpr int Text_Plc_Column_Result = 1777;
inline constexpr int Text_Plc_Cancel = 1778;
inline constexpr int Text_Plc_Cancel_Hint = 1779;
inline constexpr int Text_Plc_Address_Tip = 1780; // S7 address: %1
inline constexpr int Text_Plc_Nothing_To_Test = 1781;
inline constexpr int Text_Plc_Test_Again = 1782;
inline constexpr int Text_Plc_Not_Tested = 1783; // not tested: %1
inline constexpr int Text_Plc_Time_Limit = 1784;
inline constexpr int Text_Plc_Time_Limit_Hint = 1785;
inline constexpr int Text_Plc_Results_Hint = 1786;
inline constexpr int Text_Plc_Close = 1787;

} // namespace plc
