/* dialogs_work.h - resource ids of the work definition, transform, paint, volume, merge and thin dialogs. */
#pragma once
