// The recorder window's template, icon and control identifiers.
#pragma once

#define RECORDER_DIALOG 101
#define RECORDER_ICON 1
#define ID_START 1008
#define ID_STOP 1009
#define ID_LEFT_LEVEL 1001
#define ID_RIGHT_LEVEL 1011
#define ID_DEVICE_LIST 1012
#define ID_RATE_LIST 1013
#define ID_FILE_NAME 1014
#define ID_ELAPSED 1016
#define ID_LEFT_CLIPS 1002
#define ID_RIGHT_CLIPS 1003

// The labels, each just before the control it names.
#define ID_INPUT_LABEL 1020
#define ID_FILE_LABEL 1021
#define ID_RATE_LABEL 1022
#define ID_LEFT_LEVEL_LABEL 1023
#define ID_LEFT_CLIPS_LABEL 1024
#define ID_ELAPSED_LABEL 1025
#define ID_RIGHT_LEVEL_LABEL 1026
#define ID_RIGHT_CLIPS_LABEL 1027
