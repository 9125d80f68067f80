/* dialogs_definitions.h - resource ids of the tool display window and the offset-code and work-coordinate dialogs. */
#pragma once

#define IDD_TOOL_DISPLAY 214
#define IDD_OFFSET_CODES 234
#define IDD_WORK_COORDINATES 263

/* Both table dialogs */
#define IDC_TABLE_TABS 1070
#define IDC_MODIFY_CTL_FILE 1131

/* Offset codes (234): row r (1-20) is the label IDC_CODE_LABEL + r, the offset field
   IDC_CODE_OFFSET + r and the wear field IDC_CODE_WEAR + r; rows 1-10 on the left, 11-20 on
   the right, each column headed by an offset and a wear label. */
#define IDC_CODE_LABEL 1070
#define IDC_CODE_OFFSET 1090
#define IDC_CODE_WEAR 1110
#define IDC_CODE_OFFSET_HEAD_LEFT 1194
#define IDC_CODE_WEAR_HEAD_LEFT 1195
#define IDC_CODE_OFFSET_HEAD_RIGHT 1196
#define IDC_CODE_WEAR_HEAD_RIGHT 1197

/* Work coordinates (263): row r (1-10) is the label IDC_WORK_LABEL + r and the fields
   IDC_WORK_FIELD + 3 (r - 1) + c for X, Y, Z (c = 0, 1, 2). */
#define IDC_WORK_AXIS_X 1189
#define IDC_WORK_AXIS_Y 1190
#define IDC_WORK_AXIS_Z 1191
#define IDC_WORK_LABEL 1279
#define IDC_WORK_FIELD 1290
#define IDC_WORK_TITLE 1320
#define IDC_WORK_NUMBER 1321

/* Tool display window (214) */
#define IDC_TOOL_EDITOR 1015
#define IDC_TOOL_FIRST 1016
#define IDC_TOOL_CHANGE 1017
