// message_box.cpp - the owner of the boxes core code shows.
#include "shell/message_box.h"

static void* g_box_owner;
static int g_boxes_unattended;

void app_set_boxes_unattended(int on) { g_boxes_unattended = on; }

int app_boxes_unattended(void) { return g_boxes_unattended; }

void app_set_message_box_owner(void* owner) { g_box_owner = owner; }

void* app_message_box_owner(void) { return g_box_owner; }
