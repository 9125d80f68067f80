/* dialogs_definitions.h - resource ids of the tool display window and the offset-code and work-coordinate dialogs. */
#pragma once
