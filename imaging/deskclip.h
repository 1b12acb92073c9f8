// The desktop clipboard behind the program's clipboard store
// (imaging/scrap.h): pictures ('PICT') are offered to other programs as PNG
// images ("image/png"), PDF documents ('PDF ') as "application/pdf"; what
// another program copies (a PNG, or any image type gdk-pixbuf reads, and a
// PDF) comes back into the store as a picture and a PDF document.
//
// Without a running window system both do nothing. Main thread only.
#pragma once

// Offers the store's picture and PDF document on the desktop clipboard
// (replacing what it held). False when the store holds neither or its
// picture cannot be read.
bool QZ_ScrapToDesktop();
// Replaces the store's contents by the desktop clipboard's picture and PDF
// document. Unless `evenUnchanged`, only when the desktop holds something
// other than what the program last offered or took from it (so that the
// store keeps the program's own copy, which may carry more than its PNG).
// False, the store untouched, when the desktop offers neither or nothing new.
bool QZ_ScrapFromDesktop(bool evenUnchanged);
