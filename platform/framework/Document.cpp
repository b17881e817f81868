/*
 * Implements the base document's bookkeeping: SetPathName turns the path's last segment into the
 * title, and open and save run the overridable step first, then update the path and modified flag
 * only if that step succeeds. The base OnSaveDocument returns FALSE, so DoSave, OnFileSave and
 * OnFileSaveAs fail until a derived document overrides the steps.
 */
#include "Document.h"

void CDocument::SetTitle(const std::string& title) {
    title_ = title;
}

void CDocument::SetPathName(const std::string& path, BOOL) {
    pathName_ = path;
    const auto slash = path.find_last_of('/');
    // For "/work/a.kfm" the title becomes "a.kfm"; a path without "/" is its own title.
    SetTitle(slash == std::string::npos ? path : path.substr(slash + 1));
}

BOOL CDocument::IsModified() {
    return modified_;
}

void CDocument::SetModifiedFlag(BOOL modified) {
    modified_ = modified ? TRUE : FALSE;
}

void CDocument::DeleteContents() {}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const char*) {
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const char*) {
    return FALSE;
}

BOOL CDocument::DoSave(const char* path, BOOL replace) {
    if (!path || !*path)
        return FALSE;
    if (!OnSaveDocument(path))
        return FALSE;
    SetModifiedFlag(FALSE);
    if (replace)
        SetPathName(path);
    return TRUE;
}

BOOL CDocument::OpenDocumentFile(const char* path) {
    if (!OnOpenDocument(path))
        return FALSE;
    SetPathName(path ? path : "");
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnFileSave() {
    return DoSave(pathName_.empty() ? nullptr : pathName_.c_str(), TRUE);
}

BOOL CDocument::OnFileSaveAs() {
    return DoSave(nullptr, TRUE);
}
