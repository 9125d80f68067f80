/* dialogs_options.h - resource ids of the option, colour, command-panel, basis-point and version
   dialogs. Layout, tab order and groups: dialogs_options.txt. */
#pragma once

/* ---- dialog templates ---- */
#define IDD_BLOCK_SKIP 236
#define IDD_DISCOLORATION 217
#define IDD_PITCH 139
#define IDD_NC_OPTIMIZE 227
#define IDD_CONTROL_POINT 155
#define IDD_RESIZE_ADJUST 127
#define IDD_ZOOM_RATE 162
#define IDD_HAND_TOOL_PARAMS 137
#define IDD_INITIAL_CONDITION 207
#define IDD_COLOR_SETTINGS 218
#define IDD_COMMAND_PANEL 226
#define IDD_BASIS_POINT 225
/* the version dialog keeps IDD_VERSION (103) of resource_ids.h */

/* ---- 236 optional block skip: "/ or /1" and "/2".."/9" ---- */
#define IDC_SKIP_FIRST 1169 /* switch n is IDC_SKIP_FIRST + n - 1, n = 1..9 */

/* ---- 217 discoloration ---- */
#define IDC_DISC_MODE 1017
#define IDC_DISC_LOWER 1018
#define IDC_DISC_UPPER 1019
#define IDC_DISC_UPPER_LABEL 1204
#define IDC_DISC_LOWER_LABEL 1205
#define IDC_DISC_UPPER_MEASURED 1169
#define IDC_DISC_LOWER_MEASURED 1170

/* ---- 139 pitch ---- */
#define IDC_PITCH_WORK 140
#define IDC_PITCH_MOVE 141
#define IDC_PITCH_MINIMUM 142
#define IDC_PITCH_AUTO 1171
#define IDC_PITCH_POINTS 1172
#define IDC_PITCH_AUTO_MOVE 1173
#define IDC_PITCH_RATIO 1174
#define IDC_PITCH_WORK_PROVISIONAL 1175
#define IDC_PITCH_MOVE_PROVISIONAL 1176
#define IDC_PITCH_WORK_LABEL 1401
#define IDC_PITCH_MOVE_LABEL 1402
#define IDC_PITCH_MINIMUM_LABEL 1403
#define IDC_PITCH_RATIO_LABEL 1404
#define IDC_PITCH_POINTS_LABEL 1405
#define IDC_PITCH_POINTS_UNDER 1406

/* ---- 227 optimised NC output ---- */
#define IDC_OPT_CUT_KEEP 1060
#define IDC_OPT_CUT_FEED 1061
#define IDC_OPT_CUT_ESCAPE 1062
#define IDC_OPT_AIR_ESCAPE 1054
#define IDC_OPT_AIR_KEEP 1055
#define IDC_OPT_AIR_MACHINE 1056
#define IDC_OPT_AIR_MAX_OPT 1057
#define IDC_OPT_DATA_NO 1067
#define IDC_OPT_DATA_TEXT 1068
#define IDC_OPT_DATA_TEXT_OPEN 1069
#define IDC_OPT_DATA_BINARY 1073
#define IDC_OPT_DATA_BINARY_OPEN 1074
#define IDC_OPT_NC_NO 1070
#define IDC_OPT_NC_OUTPUT 1071
#define IDC_OPT_NC_OUTPUT_OPEN 1072
#define IDC_OPT_DATA_NAME 1257
#define IDC_OPT_NC_NAME 1258
#define IDC_OPT_DATA_AUTO 1259
#define IDC_OPT_NC_AUTO 1260
#define IDC_OPT_ESCAPE_HEIGHT 1261
#define IDC_OPT_ESCAPE_LABEL 1262
#define IDC_OPT_CUT_GROUP 1411
#define IDC_OPT_AIR_GROUP 1412
#define IDC_OPT_DATA_GROUP 1413
#define IDC_OPT_NC_GROUP 1414

/* ---- 155 control point ---- */
#define IDC_POINT_X 156
#define IDC_POINT_Y 157
#define IDC_POINT_Z 158
#define IDC_POINT_X_LABEL 1189
#define IDC_POINT_Y_LABEL 1190
#define IDC_POINT_Z_LABEL 1191

/* ---- 127 resize adjust ---- */
#define IDC_RESIZE_GROUP 123
#define IDC_RESIZE_NO 124
#define IDC_RESIZE_YES 126

/* ---- 162 expand rate ---- */
#define IDC_ZOOM_RATE 164
#define IDC_ZOOM_RATE_LABEL 1421

/* ---- 137 hand-tool parameters: fields 129..136, labels 1431..1438 in the same order ---- */
#define IDC_HAND_FIRST 129
#define IDC_HAND_LABEL_FIRST 1431

/* ---- 207 start-up state ---- */
#define IDC_INIT_PLACEMENT 209
#define IDC_INIT_PANEL 210
#define IDC_INIT_WORK_COLOR 211
#define IDC_INIT_BACKGROUND 212
#define IDC_INIT_TOOL_DIALOG 213
#define IDC_INIT_TOOL_COLOR 214
#define IDC_INIT_LINE_COLOR 215
#define IDC_INIT_WINDOW_GROUP 1200
#define IDC_INIT_COLOR_GROUP 1201

/* ---- 218 colour settings: buttons and swatches are listed in ui/color_settings.cpp ---- */
#define IDC_COLOR_TOOL_TOP_PEN 1351

/* ---- 226 command panel: the 20 button ids are the table of ui/command_panel.cpp ---- */

/* ---- 225 basis-point popup ---- */
#define IDC_BASIS_HEAD 1192
#define IDC_BASIS_STATE 1049
#define IDC_BASIS_X_LABEL 1189
#define IDC_BASIS_Y_LABEL 1190
#define IDC_BASIS_Z_LABEL 1191
#define IDC_BASIS_NOTE 1193
#define IDC_BASIS_X 1050
#define IDC_BASIS_Y 1051
#define IDC_BASIS_Z 1052

/* ---- 103 version ---- */
#define IDC_VER_WHEEL 1087
#define IDC_VER_CAPTION 1088
#define IDC_VER_OS 1089
#define IDC_VER_PHYS_TOTAL 1274
#define IDC_VER_PHYS_FREE 1275
#define IDC_VER_PAGE_TOTAL 1276
#define IDC_VER_PAGE_FREE 1277
#define IDC_VER_WINDOWS 1278
#define IDC_VER_WORK_SIZE 1279
