#pragma once
// The material operations scripts reach, as internal calls by their managed
// names ("OrvexEngine.Material::...").
void RegisterMaterialInternalCalls();
