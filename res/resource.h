/* Resource, control and command numbers of Korvane.
   Read by windres (korvane.rc) and by the C++ sources alike, so this file
   holds nothing but #defines. Where one number serves different dialogs,
   each meaning has its own name with the same value. */

#ifndef KORVANE_RESOURCE_H
#define KORVANE_RESOURCE_H

#ifndef IDC_STATIC
#define IDC_STATIC                      (-1)
#endif

/* Icons: plug-in icon */
#define IDI_MAIN                        1

/* Icons: setting types of the settings list */
#define IDI_TYPE_STRING                 5
#define IDI_TYPE_BLOB                   6
#define IDI_TYPE_DWORD                  7
#define IDI_TYPE_BYTE                   8
#define IDI_TYPE_WORD                   9

/* Icons: tree items (also registered with the host's icon library) */
#define IDI_CONTACTS_GROUP              106
#define IDI_UNKNOWN_CONTACT             107
#define IDI_CLOSED_KNOWN_MODULE         124
#define IDI_OPEN_KNOWN_MODULE           125
#define IDI_OPEN_UNKNOWN_MODULE         126
#define IDI_CLOSED_UNKNOWN_MODULE       127
#define IDI_SETTINGS                    128
#define IDI_KNOWN_CONTACT               129

/* Dialogs */
#define IDD_MAIN                        101
#define IDD_ADD_MODULE                  108
#define IDD_EDIT_SETTING                109
#define IDD_WATCH                       110
#define IDD_COPY_MODULE                 116
#define IDD_DELETE_MODULE               116   /* same template as IDD_COPY_MODULE */
#define IDD_IMPORT                      118
#define IDD_FIND_REPLACE                119
#define IDD_FIND                        121
#define IDD_OPTIONS                     122
#define IDD_COMPARE                     150
#define IDD_HISTORY                     140
#define IDD_HISTORY_STEP                141

/* Menus */
#define IDM_MAIN                        103
#define IDM_CONTEXT                     104
#define IDM_WATCH                       112

/* Positions of the pop-ups of menu IDM_CONTEXT */
#define POS_CONTEXT_ITEM                0     /* "Item context": a settings list row */
#define POS_CONTEXT_MODULE              1     /* "Mod context": a module item */
#define POS_CONTEXT_CONTACT             2     /* "Contact menu": a contact item */
#define POS_CONTEXT_NULL_CONTACT        3     /* "NULL contact menu": the "Settings" item */
#define POS_CONTEXT_NEW_ITEM            4     /* "new item": empty space of the settings list */

/* Main window (IDD_MAIN) */
#define IDC_TREE                        1000
#define IDC_SETTINGS                    1001
#define IDC_SPLITTER                    1006
#define IDC_FILTER                      1150  /* the filter box above the settings list */

/* Add-module dialog (IDD_ADD_MODULE) */
#define IDC_ADDMOD_NAME                 1004
#define IDC_ADDMOD_ALL                  1005
#define IDC_ADDMOD_LABEL                1020

/* Edit-setting dialog (IDD_EDIT_SETTING) */
#define IDC_EDIT_NAME                   1006
#define IDC_EDIT_STRING                 1007
#define IDC_EDIT_BASE_GROUP             1008
#define IDC_EDIT_HEX                    1009
#define IDC_EDIT_DECIMAL                1010
#define IDC_EDIT_VALUE                  1011
#define IDC_EDIT_TYPE_GROUP             1012
#define IDC_EDIT_TYPE_BYTE              1013
#define IDC_EDIT_TYPE_WORD              1014
#define IDC_EDIT_TYPE_DWORD             1015
#define IDC_EDIT_TYPE_STRING            1016

/* Watch window (IDD_WATCH) */
#define IDC_WATCH_LIST                  1017

/* Copy-module dialog (IDD_COPY_MODULE) and delete-module dialog (same template) */
#define IDC_COPY_TARGET                 1021
#define IDC_COPY_ALL                    1022
#define IDC_COPY_LABEL                  1033
#define IDC_DELMOD_LIST                 1021
#define IDC_DELMOD_UNUSED               1022  /* hidden by the delete-module dialog */
#define IDC_DELMOD_LABEL                1033

/* Import dialog (IDD_IMPORT) */
#define IDC_IMPORT_TEXT                 1025

/* Find-and-replace dialog (IDD_FIND_REPLACE) */
#define IDC_REPLACE_FIND                1026
#define IDC_REPLACE_WITH                1027

/* Find dialog (IDD_FIND) */
#define IDC_FIND_MODULE_NAME            1004
#define IDC_FIND_SETTING_NAME           1006
#define IDC_FIND_SETTING_VALUE          1011
#define IDC_FIND_TEXT                   1025
#define IDC_FIND_CASE_SENSITIVE         1040
#define IDC_FIND_RESULTS                1041
#define IDC_FIND_SEARCH                 1042
#define IDC_FIND_EXACT_MATCH            1043

/* Options page (IDD_OPTIONS) */
#define IDC_OPT_CORE_MODULES            1000
#define IDC_OPT_EXPAND_SETTINGS         1044
#define IDC_OPT_USE_KNOWN_MODULES       1045
#define IDC_OPT_WARN_ON_DELETE          1047
#define IDC_OPT_USE_POPUPS              1048
#define IDC_OPT_POPUP_DELAY             1049
#define IDC_OPT_POPUP_COLOUR            1050
#define IDC_OPT_UNDO_MEMORY             1104
#define IDC_OPT_UNDO_MEMORY_LABEL       1105

/* Undo history (IDD_HISTORY) and the settings of one step (IDD_HISTORY_STEP) */
#define IDC_HISTORY_LIST                1100
#define IDC_HISTORY_UNDO_TO             1101
#define IDC_HISTORY_SAVE                1102
#define IDC_HISTORY_STEP_LIST           1103

/* Compare window (IDD_COMPARE) */
#define IDC_CMP_LEFT_LABEL              1200
#define IDC_CMP_LEFT_CONTACT            1201
#define IDC_CMP_LEFT_MODULE             1202
#define IDC_CMP_LEFT_FILE               1203
#define IDC_CMP_LEFT_BROWSE             1204
#define IDC_CMP_RIGHT_LABEL             1205
#define IDC_CMP_RIGHT_CONTACT           1206
#define IDC_CMP_RIGHT_MODULE            1207
#define IDC_CMP_RIGHT_FILE              1208
#define IDC_CMP_RIGHT_BROWSE            1209
#define IDC_CMP_RUN                     1210
#define IDC_CMP_SHOW_EQUAL              1211
#define IDC_CMP_FILTER_LABEL            1212
#define IDC_CMP_FILTER                  1213
#define IDC_CMP_LIST                    1214
#define IDC_CMP_STATUS                  1215
#define IDC_CMP_PROGRESS                1216
#define IDC_CMP_COPY_RIGHT              1217
#define IDC_CMP_COPY_LEFT               1218
#define IDC_CMP_SAVE                    1219

/* Commands: main menu (IDM_MAIN) */
#define ID_MAIN_REFRESH_MODULES         40001
#define ID_MAIN_REFRESH_SETTINGS        40002
#define ID_MAIN_EXIT                    40003
#define ID_MAIN_WATCHES_VIEW_ALL        40016
#define ID_MAIN_WATCHES_DELETE_ALL      40017
#define ID_MAIN_EXPORT_DATABASE         40036
#define ID_MAIN_FIND_REPLACE            40050
#define ID_MAIN_FIND                    40051
#define ID_MAIN_IMPORT_FROM_FILE        40053
#define ID_MAIN_IMPORT_FROM_TEXT        40054
#define ID_MAIN_DELETE_MODULE           40057
#define ID_MAIN_COMPARE                 40140

/* Commands: the "&Edit" pop-up of the main menu */
#define ID_EDIT_COPY                    40120
#define ID_EDIT_COPY_PATH               40121
#define ID_EDIT_PASTE                   40122
#define ID_EDIT_FILTER                  40123

/* Commands: the main menu's "&Edit" pop-up, undo and its history */
#define ID_EDIT_UNDO                    40100
#define ID_EDIT_REDO                    40101
#define ID_EDIT_HISTORY                 40102

/* Commands: watch window menu (IDM_WATCH) */
#define ID_WATCH_EXIT                   40003
#define ID_WATCH_DELETE_ALL             40017
#define ID_WATCH_RELOAD                 40058

/* Commands: settings list menus ("Item context", "new item") */
#define ID_SETTING_EDIT                 40007
#define ID_SETTING_CONVERT_BYTE         40008
#define ID_SETTING_CONVERT_WORD         40009
#define ID_SETTING_CONVERT_DWORD        40010
#define ID_SETTING_CONVERT_STRING       40011
#define ID_SETTING_DELETE               40012
#define ID_SETTING_WATCH                40018
#define ID_SETTING_NEW_BYTE             40024
#define ID_SETTING_NEW_WORD             40025
#define ID_SETTING_NEW_DWORD            40026
#define ID_SETTING_NEW_STRING           40027
#define ID_SETTING_DECRYPT              40045
#define ID_SETTING_ENCRYPT              40046
#define ID_SETTING_VIEW_DECRYPTED       40047
#define ID_SETTING_VIEW_ENCRYPTED       40048

/* Commands: tree menus ("Mod context", "Contact menu", "NULL contact menu") */
#define ID_MODULE_DELETE                40013
#define ID_MODULE_WATCH                 40018
#define ID_MODULE_RENAME                40030
#define ID_MODULE_COPY_TO_CONTACT       40032
#define ID_MODULE_EXPORT                40037
#define ID_MODULE_ADD_TO_KNOWN          40059
#define ID_CONTACT_CLONE                40021
#define ID_CONTACT_DELETE               40022
#define ID_CONTACT_ADD_MODULE           40023
#define ID_CONTACT_EXPORT               40038
#define ID_CONTACT_IMPORT_FROM_FILE     40053
#define ID_CONTACT_IMPORT_FROM_TEXT     40054

#endif /* KORVANE_RESOURCE_H */
