/* dialogs_batch.h - resource ids of the progress dialog. */
#pragma once
