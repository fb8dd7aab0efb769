#pragma once
// What the terrain, tree and tilemap modules leave in this player, where no
// terrain, tree or tilemap component is a class: the terrain's node-renderer
// pool and its record table (alive from start-up to shut-down), the shader
// property names terrain and tree rendering set, the terrain and tilemap
// messages, and the tilemaps' six cell-swizzle matrices.
#include <cstdint>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/core/math/Matrix4x4.h"

class FixedSizePool;
class MessageDescriptor;

extern MessageDescriptor kTerrainChanged;       // "OnTerrainChanged", an int of change flags
extern MessageDescriptor kTilemapChanged;       // "OnTilemapChanged"
extern MessageDescriptor kTilemapTilePreChange; // "kOnTilemapTilePreChange"
extern MessageDescriptor kTilemapTileChanged;   // "kOnTilemapTileChanged"

// Property ids of terrain details, splat maps, tree rendering and wind.
struct TerrainPropertyNames
{
    FastPropertyName mainTex{"_MainTex"}, cutoff{"_Cutoff"}, maxDistanceSqr{"_maxDistanceSqr"},
        cameraPosition{"_CameraPosition"}, waveAndDistance{"_WaveAndDistance"}, wavingTint{"_WavingTint"},
        cameraRight{"_CameraRight"}, cameraUp{"_CameraUp"};
    FastPropertyName control{"_Control"}, specColor{"_SpecColor"}, shininess{"_Shininess"}, specularTex{"_SpecularTex"},
        metallicTex{"_MetallicTex"};
    FastPropertyName splat[4] = {FastPropertyName("_Splat0"), FastPropertyName("_Splat1"), FastPropertyName("_Splat2"),
                                 FastPropertyName("_Splat3")};
    FastPropertyName normal[4] = {FastPropertyName("_Normal0"), FastPropertyName("_Normal1"),
                                  FastPropertyName("_Normal2"), FastPropertyName("_Normal3")};
    FastPropertyName specular[4] = {FastPropertyName("_Specular0"), FastPropertyName("_Specular1"),
                                    FastPropertyName("_Specular2"), FastPropertyName("_Specular3")};
    FastPropertyName metallic[4] = {FastPropertyName("_Metallic0"), FastPropertyName("_Metallic1"),
                                    FastPropertyName("_Metallic2"), FastPropertyName("_Metallic3")};
    FastPropertyName smoothness[4] = {FastPropertyName("_Smoothness0"), FastPropertyName("_Smoothness1"),
                                      FastPropertyName("_Smoothness2"), FastPropertyName("_Smoothness3")};
    FastPropertyName wind{"_Wind"}, windQuality{"_WindQuality"}, windEnabled{"_WindEnabled"};
    // The wind simulation's animation vector (not one of its fifteen outputs).
    FastPropertyName windAnimation{"_ST_WindAnimation"};
    FastPropertyName treeLightDirections{"_TerrainTreeLightDirections"}, treeLightColors{"_TerrainTreeLightColors"},
        treeBillboardCameraRight{"_TreeBillboardCameraRight"}, treeBillboardCameraUp{"_TreeBillboardCameraUp"},
        treeBillboardCameraFront{"_TreeBillboardCameraFront"}, treeBillboardCameraPos{"_TreeBillboardCameraPos"},
        treeBillboardDistances{"_TreeBillboardDistances"}, mainTexTexelSize{"_MainTex_TexelSize"};
};
const TerrainPropertyNames& GetTerrainPropertyNames();

// Cell swizzle i (0 to 5) of a tilemap: identity, then the five axis orders.
const Matrix4x4f& GetTilemapCellSwizzle(int32_t index);

// Between start-up and shut-down: the node-renderer pool and the 16 records.
FixedSizePool* GetQuadTreeNodeRendererPool();
struct TerrainTableRecord
{
    int32_t value = 0;
    void* data = nullptr; // vertex data of the record (label "VertexData"), freed at shut-down
};
TerrainTableRecord* GetTerrainTable(); // 16 records

// Does nothing; referring to it links the pieces, whose registrations then run.
void LinkTerrainPieces();
