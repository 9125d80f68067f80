/* resource_ids.h - numbers of the program's resources and commands, shared by the .rc file and
   the code. The command ids are the CommandId values of WM_COMMAND (ui/commands.h holds the
   table of what each one does). */
#pragma once

#define IDS_APP_CLASS 109      /* string: the main window class name "PALDEX" */
#define IDR_MAIN_MENU 109      /* menu of the main window */
#define IDR_ACCELERATORS 109   /* "?" and "/" send CMD_VERSION */
#define IDI_APP 107            /* large and small program icon */
#define IDD_VERSION 103        /* the version and environment dialog (dialogs_options.rc) */

/* ---- NC data menu ---- */
#define CMD_SELECT_NC 32771
#define CMD_SELECT_NC_FIT_WORK 32772
#define CMD_WRITE_REPORT 32773
#define CMD_EDIT_NC 32813
#define CMD_EXIT 105

/* ---- Work menu ---- */
#define CMD_LOAD_WORK 32784
#define CMD_LOAD_WORK_SWING 32850
#define CMD_LOAD_WORK_REVERSED 32785
#define CMD_DEFINE_WORK_TWO_POINTS 32787
#define CMD_DEFINE_WORK_ORIGIN 32901
#define CMD_SAVE_WORK 32786
#define CMD_MERGE_WORK 32895
#define CMD_ROTATE_MIRROR 32826
#define CMD_MOVE_WORK 32827
#define CMD_OFFSET_WORK 32788
#define CMD_XYZ_CUT 32817
#define CMD_THIN_WORK 32896
#define CMD_PAINT_ALL 32789
#define CMD_STRIP_PAINT 32790
#define CMD_STRIP_PEN_COLOR 32820
#define CMD_EMPHASIS 32894
#define CMD_REMOVED_VOLUME 32822
#define CMD_CHOOSE_BASE_MODEL 32851
#define CMD_DIFFERENCE_PAINT 32893
#define CMD_PRINT 32815
#define CMD_SAVE_IMAGE 32889
#define CMD_MODIFIER_PLUGIN 32911 /* + slot 0-2, items inserted at start-up */

/* ---- Machining menu ---- */
#define CMD_RUN_REAL 32774        /* RunMode 1; a run command is 32773 + RunMode */
#define CMD_RUN_SKIP 32775
#define CMD_RUN_RESULT 32776
#define CMD_RUN_TOOL_TIP_PATH 32777
#define CMD_RUN_COMMAND_PATH 32778
#define CMD_RUN_HIGH_SPEED_SKIP 32881 /* a high-speed run is 32879 + RunMode */
#define CMD_RUN_HIGH_SPEED_RESULT 32882
#define CMD_SIMULATOR_PLUGIN 32941 /* + slot 0-2, items inserted at start-up */
#define CMD_RUN_OPTIMISED 32831
#define CMD_BLOCK_SKIP 32852
#define CMD_STOP_NONE 32853        /* NcStopMode = id - 32853 */
#define CMD_STOP_M00 32854
#define CMD_STOP_M01 32855
#define CMD_STOP_SINGLE 32856
#define CMD_STOP_POSITION 32857
#define CMD_RAPID_OFF 32837
#define CMD_RAPID_STOP 32833
#define CMD_RAPID_PAUSE 32897
#define CMD_ARBOR_OFF 32838
#define CMD_ARBOR_COMPUTE 32874
#define CMD_ARBOR_CUT 32880
#define CMD_ARBOR_STOP 32839
#define CMD_ARBOR_PAUSE 32898
#define CMD_BLADE_OFF 32845
#define CMD_BLADE_COMPUTE 32847
#define CMD_BLADE_STOP 32846
#define CMD_BLADE_PAUSE 32899
#define CMD_TIP_OFF 32875
#define CMD_TIP_COMPUTE 32876
#define CMD_TIP_STOP 32877
#define CMD_TIP_PAUSE 32900
#define CMD_CONTROL_POINT 154
#define CMD_D_CODES 32841
#define CMD_H_CODES 32842
#define CMD_WORK_COORDINATES 32884

/* ---- Settings-file menu ---- */
#define CMD_TOOL_FILE 32781
#define CMD_CONTROLLER_FILE 32782
#define CMD_MACHINE_FILE 32783
#define CMD_NCCOM_PLUGIN 32931     /* inserted at start-up when the plug-in is loaded */

/* ---- Display menu ---- */
#define CMD_COMMAND_PANEL 213
#define CMD_TOOL_DISPLAY 32883
#define CMD_TOOL_WINDOW 32816
#define CMD_AXES 32828
#define CMD_PROGRESS_BAR 32829
#define CMD_BOUNDARY_BOX 32840
#define CMD_PATH_WHILE_CUTTING 32796
#define CMD_PATH_IN_RESULT 32798
#define CMD_CONSTRUCTION_POINTS 32800
#define CMD_DISCOLORATION 32819
#define CMD_COLORS 32779
#define CMD_COLOR_BY_TOOL 32843
#define CMD_COLOR_BY_DIRECTION 32844
#define CMD_MESH 32872
#define CMD_DISPLAY_OPTIMISE 32879
#define CMD_DIFFERENCE_TEMPORARY 32891
#define CMD_DIFFERENCE_ALWAYS 32892
#define CMD_RESIZE_ADJUST 122
#define CMD_ZOOM_RATE 32812

/* ---- Options, output and help menus ---- */
#define CMD_SOUND 32794
#define CMD_PITCH 138
#define CMD_HAND_TOOL_PARAMS 128
#define CMD_SAVE_LEVEL_1 32864     /* SaveLevel = id - 32863 */
#define CMD_SAVE_LEVEL_2 32865
#define CMD_SAVE_LEVEL_3 32866
#define CMD_DATA_LEVEL_1 32867     /* DataLevel = id - 32866 */
#define CMD_DATA_LEVEL_2 32868
#define CMD_DATA_LEVEL_3 32869
#define CMD_DATA_LEVEL_4 32870
#define CMD_STARTUP_STATE 208
#define CMD_STROKE_NC_OUTPUT 32793
#define CMD_HELP 801
#define CMD_HOME_PAGE 32821
#define CMD_VERSION 104

/* ---- Tool popup menu: each id picks a MouseToolMode (mode in the comment) ---- */
#define CMD_TOOL_MEASURE 250        /* 1 */
#define CMD_TOOL_WELD 251           /* 2 */
#define CMD_TOOL_GRIND 252          /* 3 */
#define CMD_TOOL_PAPER 253          /* 4 */
#define CMD_TOOL_NC_SEARCH 254      /* 5 */
#define CMD_TOOL_BRUSH 255          /* 6 */
#define CMD_TOOL_SPATULA 256        /* 7 */
#define CMD_TOOL_STOP_CELL_HEIGHT 248 /* 8 */
#define CMD_TOOL_STOP_CELL 249      /* 9 */
#define CMD_TOOL_VIEW 257           /* 11 */
#define CMD_TOOL_LIGHT 261          /* 14 */

/* ---- Bitmaps of the tool popup menu ---- */
#define IDB_TOOL_MEASURE 154
#define IDB_TOOL_WELD 155
#define IDB_TOOL_GRIND 150
#define IDB_TOOL_PAPER 153
#define IDB_TOOL_NC_SEARCH 149
#define IDB_TOOL_BRUSH 151
#define IDB_TOOL_SPATULA 152
#define IDB_TOOL_STOP_CELL_HEIGHT 264
#define IDB_TOOL_STOP_CELL 270
#define IDB_TOOL_VIEW 228
#define IDB_TOOL_LIGHT 260

/* ---- Cursors ---- */
#define IDC_CUR_VIEW 238          /* view rotation; class cursor while the view spins */
#define IDC_CUR_UNUSED 239
#define IDC_CUR_TOOL_A 240
#define IDC_CUR_GRIND 241
#define IDC_CUR_GRIND_STROKE 242
#define IDC_CUR_ZOOM 243
#define IDC_CUR_SPATULA 244
#define IDC_CUR_PAN 245
#define IDC_CUR_PAPER 246
#define IDC_CUR_ROTATE 247
#define IDC_CUR_MEASURE 248
#define IDC_CUR_WELD 249
#define IDC_CUR_ZOOM_BOX 250
#define IDC_CUR_ZOOM_UP_LEFT 251
#define IDC_CUR_ZOOM_DOWN_RIGHT 252
#define IDC_CUR_ZOOM_UP_RIGHT 253
#define IDC_CUR_ZOOM_DOWN_LEFT 254
#define IDC_CUR_BRUSH 255
#define IDC_CUR_TOOL_B 257
#define IDC_CUR_LIGHT 258
#define IDC_CUR_MEASURE_1 265
#define IDC_CUR_MEASURE_2 266

/* Ids of the dialogs by topic. */
#include "dialogs_work.h"
#include "dialogs_options.h"
#include "dialogs_definitions.h"
#include "dialogs_batch.h"
