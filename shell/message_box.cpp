// message_box.cpp - the owner of the boxes core code shows.
#include "shell/message_box.h"

static void* g_box_owner;

void app_set_message_box_owner(void* owner) { g_box_owner = owner; }

void* app_message_box_owner(void) { return g_box_owner; }
