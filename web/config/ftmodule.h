/* FreeType's modules for the game's web page: TrueType fonts, hinted by the font's own
   instructions and drawn in one colour (the game's text) or in grey levels, as on the
   desktop. The desktop's other modules read other font formats, or hint fonts that carry
   no instructions of their own. */
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
