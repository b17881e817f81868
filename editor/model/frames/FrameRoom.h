#pragma once
// Room for frames. The image library holds at most kKpxMostImages images at once, and every frame
// of a saved animation has an image of its own (a frame sharing its image gets a copy when the
// chain is built). A command that makes frames or images asks here before it starts, and refuses
// whole when they do not fit, so that no command stops halfway and the animation never grows past
// what a save can write.

#include <string>
#include <vector>

#include "AnimationData.h"

// The images the library can still make.
int FreeImageCount();

// The distinct images that the frames of list hold (picture, rendered picture, mask).
int ImagesHeldBy(const FrameList& list);
// The distinct images that the animation and the undo history hold: those a new document frees.
int ImagesHeldByDocument();

// Frames of list that share their picture with another frame of it: each takes a copy of its
// own when the animation is saved.
int FramesSharingImages(const FrameList& list);

// The images a save of the animation makes on its way: a copy for each frame that shares its
// picture, an 8-bit picture for each 24-bit frame, a rendered picture for each object frame.
int ImagesASaveMakes();

// How many more images a command may make, keeping back the copies a save of the animation needs.
int RoomForImages();

// True when a command can make `needed` images; otherwise tells the user how many it needs and how
// many the editor can still make, and returns false.
bool ImagesFit(int needed);
// The message of a command whose images stopped coming halfway: what it did was undone.
void ReportCreationUndone();

// The numbers from 1 of the given positions from 0 for a message that fits the screen: all of a
// few, else the first few and how many there are ("3, 9, 12, 40, 41, 42, 50, 51 ... (1,212
// frames)"); "-" for none.
std::string FrameNumberList(const std::vector<int>& positions);
// A count with thousands separated ("32,767").
std::string GroupedNumber(long long value);
