#include "device_names.h"

#include <cstdio>
#include <cstring>

DeviceChoice ChoiceAt(const DeviceList& list, int position) {
    DeviceChoice choice = {};
    if (position < 0 || position >= list.count) {
        return choice;
    }
    strcpy(choice.name, list.names[position]);
    for (int n = 0; n < position; n++) {
        if (strcmp(list.names[n], choice.name) == 0) {
            choice.occurrence++;
        }
    }
    return choice;
}

int FindDevice(const DeviceList& list, const DeviceChoice& choice) {
    if (choice.name[0] == '\0') {
        return DEVICE_ABSENT;
    }
    int seen = 0;
    for (int n = 0; n < list.count; n++) {
        if (strcmp(list.names[n], choice.name) == 0 && seen++ == choice.occurrence) {
            return n;
        }
    }
    return DEVICE_ABSENT;
}

const char* FormatAbsentDevice(const DeviceChoice& choice) {
    static char text[DEVICE_NAME_SIZE + 64];
    if (choice.name[0] == '\0') {
        snprintf(text, sizeof text, "No input device is connected.");
    } else {
        snprintf(text, sizeof text, "The input device \"%s\" is not connected.", choice.name);
    }
    return text;
}
